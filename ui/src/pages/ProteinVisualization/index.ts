import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'ProteinVisualization',
  path: '/a2',
  layout: { width: 900, height: 620, center: false },
  titleBar: { title: composedTitle('3D protein'), height: 0.09 * 620, noMargin: true },
  load: () => import('./ProteinVisualization').then((m) => ({ default: m.ProteinVisualization })),
  warm: () => import('./proteinViewer'),
});
