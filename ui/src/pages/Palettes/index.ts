import { composedTitle, definePage } from '../../components/page';

export default definePage({
  name: 'Palettes',
  path: '/0',
  layout: { width: 510, height: 700, center: true },
  titleBar: { title: composedTitle('Palettes'), height: 48, noMargin: true, ignoreOff: true },
  load: () => import('./Palettes').then((m) => ({ default: m.Palettes })),
  ahead: () => {
    import('./paletteApi')
      .then((m) => m.fetchPalettesAhead())
      .catch((err: unknown) => console.error('[palettes] could not start the collection request', err));
  },
});
