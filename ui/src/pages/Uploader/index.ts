import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Uploader',
  window: 'main',
  layout: { width: 550, height: 800, center: true },
  titleBar: { title: composedTitle('Uploader') },
  load: () => import('./Uploader').then((m) => ({ default: m.Uploader })),
});
