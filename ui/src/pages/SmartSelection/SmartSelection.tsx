import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function SmartSelection() {
  useWindowLayout(routeOfPage('SmartSelection'));
  return <PagePlaceholder name="SmartSelection" />;
}
