import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function PaletteGenerator() {
  useWindowLayout(routeOfPage('PaletteGenerator'));
  return <PagePlaceholder name="PaletteGenerator" />;
}
