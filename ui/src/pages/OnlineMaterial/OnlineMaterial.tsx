import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function OnlineMaterial() {
  useWindowLayout(routeOfPage('OnlineMaterial'));
  return <PagePlaceholder name="OnlineMaterial" />;
}
