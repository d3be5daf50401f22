import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'SmartSelection',
  window: 'main',
  layout: { width: 530, height: 316.88, center: true },
  titleBar: { title: composedTitle('Smart Selection'), noMargin: true, ignoreOff: true },
  load: () => import('./SmartSelection').then((m) => ({ default: m.SmartSelection })),
});
