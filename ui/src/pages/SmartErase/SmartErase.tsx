import { PagePlaceholder } from '../../components/PagePlaceholder';

export function SmartErase() {
  return <PagePlaceholder name="SmartErase" />;
}
