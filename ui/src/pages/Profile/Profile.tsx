import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Profile() {
  useWindowLayout(routeOfPage('Profile'));
  return <PagePlaceholder name="Profile" />;
}
