import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Randomizer() {
  useWindowLayout(routeOfPage('Randomizer'));
  return <PagePlaceholder name="Randomizer" />;
}
