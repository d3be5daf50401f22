import { PagePlaceholder } from '../../components/PagePlaceholder';

export function ProteinVisualization() {
  return <PagePlaceholder name="ProteinVisualization" />;
}
