import { definePage } from '../../components/page';
import { height, width } from './accountConstants';

export default definePage({
  name: 'Account',
  window: 'main',
  layout: { width, height, center: true },
  titleBar: null,
  load: () => import('./Account').then((m) => ({ default: m.Account })),
});
