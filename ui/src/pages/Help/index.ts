import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Help',
  window: 'secondary',
  layout: { width: 550, height: 489, center: true },
  titleBar: { title: composedTitle('Help'), noMargin: true },
  load: () => import('./Help').then((m) => ({ default: m.Help })),
});
