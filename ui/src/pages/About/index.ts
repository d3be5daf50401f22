import { definePage } from '../../components/page';

export default definePage({
  name: 'About',
  window: 'secondary',
  layout: { width: 565, height: 302, center: true },
  titleBar: { title: '', noMargin: true },
  load: () => import('./About').then((m) => ({ default: m.About })),
});
