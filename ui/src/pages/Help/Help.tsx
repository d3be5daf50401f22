import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Help() {
  useWindowLayout(routeOfPage('Help'));
  return <PagePlaceholder name="Help" />;
}
