import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'UploadImg',
  window: 'main',
  layout: { width: 720, height: 480, center: false, alwaysOnTop: true },
  titleBar: { title: composedTitle('Slide Upload'), width: 720, ignoreOff: true },
  load: () => import('./UploadImg').then((m) => ({ default: m.UploadImg })),
});
