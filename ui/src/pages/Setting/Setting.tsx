import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Setting() {
  return <PagePlaceholder name="Setting" />;
}
