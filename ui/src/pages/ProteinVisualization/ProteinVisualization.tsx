import { PagePlaceholder } from '../../components/PagePlaceholder';
import { useWindowLayout } from '../../hooks/useWindowLayout';
import { routeOfPage } from '../../routes';

export function ProteinVisualization() {
  useWindowLayout(routeOfPage('ProteinVisualization'));
  return <PagePlaceholder name="ProteinVisualization" />;
}
