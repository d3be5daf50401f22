import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Feedback',
  window: 'secondary',
  layout: { width: 453, height: 706, center: true },
  titleBar: { title: composedTitle('Feedback'), noMargin: true },
  load: () => import('./Feedback').then((m) => ({ default: m.Feedback })),
});
