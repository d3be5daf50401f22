import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function PersonalSpace() {
  useWindowLayout(routeOfPage('PersonalSpace'));
  return <PagePlaceholder name="PersonalSpace" />;
}
