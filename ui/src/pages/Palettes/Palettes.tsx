import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function Palettes() {
  useWindowLayout(routeOfPage('Palettes'));
  return <PagePlaceholder name="Palettes" />;
}
