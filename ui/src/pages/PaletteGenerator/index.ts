import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'PaletteGenerator',
  window: 'main',
  layout: { width: 779, height: 446, center: true },
  titleBar: { title: composedTitle('Palette Generator'), ignoreOff: true },
  load: () => import('./PaletteGenerator').then((m) => ({ default: m.PaletteGenerator })),
});
