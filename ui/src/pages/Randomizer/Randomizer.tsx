import { PagePlaceholder } from '../../components/PagePlaceholder';

export function Randomizer() {
  return <PagePlaceholder name="Randomizer" />;
}
