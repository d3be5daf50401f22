import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Setting',
  window: 'secondary',
  layout: { width: 556, height: 446, center: true },
  titleBar: { title: composedTitle('Setting'), noMargin: true },
  load: () => import('./Setting').then((m) => ({ default: m.Setting })),
});
