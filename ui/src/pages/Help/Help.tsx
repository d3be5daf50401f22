import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Help() {
  return <PagePlaceholder name="Help" />;
}
