import { BRAND_TITLE } from '../../components/LUMORABar';
import { definePage } from '../../components/page';
import { height, width } from './profileConstants';

export default definePage({
  name: 'Profile',
  window: 'main',
  shownBy: 'show_profile_window',
  layout: { width, height, center: true },
  titleBar: { title: BRAND_TITLE, noMargin: true },
  load: () => import('./Profile').then((m) => ({ default: m.Profile })),
});
