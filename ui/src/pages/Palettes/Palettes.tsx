import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Palettes() {
  return <PagePlaceholder name="Palettes" />;
}
