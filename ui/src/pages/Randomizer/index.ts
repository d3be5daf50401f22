import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Randomizer',
  window: 'main',
  layout: { width: 542, height: 447, center: true },
  titleBar: { title: composedTitle('Randomizer'), noMargin: true, ignoreOff: true },
  load: () => import('./Randomizer').then((m) => ({ default: m.Randomizer })),
});
