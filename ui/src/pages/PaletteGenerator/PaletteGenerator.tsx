import { PagePlaceholder } from '../../components/PagePlaceholder';

export function PaletteGenerator() {
  return <PagePlaceholder name="PaletteGenerator" />;
}
