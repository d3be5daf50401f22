import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Feedback() {
  useWindowLayout(routeOfPage('Feedback'));
  return <PagePlaceholder name="Feedback" />;
}
