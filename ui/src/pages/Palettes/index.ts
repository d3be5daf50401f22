import { composedTitle, definePage } from '../../components/page';
import { startAhead } from './ahead';

export default definePage({
  name: 'Palettes',
  window: 'main',
  layout: { width: 510, height: 700, center: true },
  titleBar: { title: composedTitle('Palettes'), noMargin: true, ignoreOff: true },
  load: () => import('./Palettes').then((m) => ({ default: m.Palettes })),
  ahead: startAhead,
});
