// The collection request the route switch starts for the palette browser
// (see paletteApi): the request code, once loaded, leaves its starter here so
// a switch starts it at once, rather than after a module import that would
// let the page render first.

let starter: (() => void) | null = null;

/** Called by the request code as it loads. */
export function provideAheadStarter(start: () => void): void {
  starter = start;
}

/** Starts the request now when its code is loaded; else loads it first. */
export function startAhead(): void {
  if (starter) {
    starter();
    return;
  }
  import('./paletteApi')
    .then((m) => m.fetchPalettesAhead())
    .catch((err: unknown) => console.error('[palettes] could not start the collection request', err));
}
