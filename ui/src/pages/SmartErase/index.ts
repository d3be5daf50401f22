import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'SmartErase',
  window: 'main',
  layout: { width: 850, height: 692, center: true },
  titleBar: { title: composedTitle('AI擦除'), ignoreOff: true },
  load: () => import('./SmartErase').then((m) => ({ default: m.SmartErase })),
});
