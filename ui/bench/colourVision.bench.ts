// The colour-vision badges of a 200-palette page: every palette's first six
// colours checked for the three kinds of colour vision (simulation, CIELAB,
// CIEDE2000 over every pair), as the palette browser does for the list it has
// loaded when the colour-vision filter is on. A frame is 16.7 ms; the figure
// says whether the check may run on the page's thread as the list arrives.
//   cd ui && npx vitest bench --run bench/colourVision.bench.ts

import { bench, describe } from 'vitest';
import { checkPalette } from '../src/utils/colourVision';

// Deterministic colours (a small LCG), spread over the whole sRGB cube.
let state = 2909;
const next = () => (state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
const hex = () =>
  '#' +
  Array.from({ length: 3 }, () =>
    Math.floor(next() * 256)
      .toString(16)
      .padStart(2, '0'),
  ).join('');
const page = Array.from({ length: 200 }, () => Array.from({ length: 6 }, hex));

describe('colour-vision badges of a 200-palette page (6 colours each)', () => {
  bench('check every palette', () => {
    for (const palette of page) checkPalette(palette);
  });
});
