import { composedTitle, definePage } from '../../components/page';

// No `warm` step: with the viewer engine loaded ahead, a hidden window kept
// using about 0.3 % of a core with nothing to do; loaded on mount it is ready
// well within a second.
export default definePage({
  name: 'ProteinVisualization',
  window: 'main',
  layout: { width: 900, height: 620, center: true },
  titleBar: { title: composedTitle('3D protein'), noMargin: true },
  load: () => import('./ProteinVisualization').then((m) => ({ default: m.ProteinVisualization })),
});
