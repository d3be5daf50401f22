import { definePage } from '../../components/page';

export default definePage({
  name: 'PersonalSpace',
  window: 'main',
  layout: { width: 861, height: 465, center: false },
  titleBar: null,
  load: () => import('./PersonalSpace').then((m) => ({ default: m.PersonalSpace })),
});
