import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Setting() {
  useWindowLayout(routeOfPage('Setting'));
  return <PagePlaceholder name="Setting" />;
}
