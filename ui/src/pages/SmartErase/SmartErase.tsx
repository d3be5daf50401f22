import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function SmartErase() {
  useWindowLayout(routeOfPage('SmartErase'));
  return <PagePlaceholder name="SmartErase" />;
}
