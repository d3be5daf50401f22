import { definePage } from '../../components/page';

export default definePage({
  name: 'OnlineMaterial',
  window: 'main',
  layout: { width: 861, height: 465, center: false },
  titleBar: null,
  load: () => import('./OnlineMaterial').then((m) => ({ default: m.OnlineMaterial })),
  // The category tree the side bar draws first.
  warm: () => import('./materialApi').then((m) => m.prefetchCategories()),
});
