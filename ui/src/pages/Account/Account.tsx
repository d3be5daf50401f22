import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Account() {
  useWindowLayout(routeOfPage('Account'));
  return <PagePlaceholder name="Account" />;
}
