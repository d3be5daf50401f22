import { PagePlaceholder } from '../../components/PagePlaceholder';

export function SmartSelection() {
  return <PagePlaceholder name="SmartSelection" />;
}
