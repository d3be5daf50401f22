// Palette service stand-in: a generated palette collection filtered by base
// colour, and colour extraction by k-means over the posted picture.
import { BadRequest, jsonBody, Router, sendJson, str } from './http.js';
import { decodeImage, rgbToHex, type Bitmap } from './images.js';
import { rng, int, type Rng } from './prng.js';

export interface PaletteRecord {
  name: string;
  name_en: string;
  palette: string[];
  /** Index of the base colour the palette belongs to (0 to 4). */
  family: number;
}

const FAMILIES: { zh: string; en: string; h: number; s: number; l: number }[] = [
  { zh: '浅蓝', en: 'Pale Blue', h: 216, s: 80, l: 85 },
  { zh: '深蓝', en: 'Deep Blue', h: 217, s: 100, l: 43 },
  { zh: '朱红', en: 'Vermilion', h: 355, s: 73, l: 60 },
  { zh: '橙黄', en: 'Amber', h: 24, s: 84, l: 56 },
  { zh: '青绿', en: 'Jade', h: 160, s: 100, l: 33 },
];
const MOODS: [string, string][] = [
  ['晨曦', 'Dawn'],
  ['细胞', 'Cell'],
  ['海洋', 'Ocean'],
  ['森林', 'Forest'],
  ['晶体', 'Crystal'],
  ['薄雾', 'Mist'],
  ['星云', 'Nebula'],
  ['实验', 'Lab'],
];

function hsl(h: number, s: number, l: number): string {
  const sat = Math.max(0, Math.min(100, s)) / 100;
  const lig = Math.max(0, Math.min(100, l)) / 100;
  const k = (n: number) => (n + ((h % 360) + 360) / 30) % 12;
  const a = sat * Math.min(lig, 1 - lig);
  const f = (n: number) => lig - a * Math.max(-1, Math.min(k(n) - 3, 9 - k(n), 1));
  return rgbToHex(f(0) * 255, f(8) * 255, f(4) * 255).toUpperCase();
}

/**
 * Two fixed palettes lead the collection, for the colour-vision checks: one
 * with a red and a green that readers with deuteranopia cannot tell apart,
 * and one built from colours every kind of colour vision keeps apart.
 */
export const RED_GREEN_PALETTE: PaletteRecord = {
  name: '红绿对照',
  name_en: 'Red Green Contrast',
  palette: ['#D62728', '#2CA02C', '#1F77B4', '#7F7F7F'],
  family: 2,
};
export const VISION_SAFE_PALETTE: PaletteRecord = {
  name: '色觉友好',
  name_en: 'Colour Vision Friendly',
  palette: ['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2', '#D55E00'],
  family: 3,
};

export function generatePalettes(seed = 6101): PaletteRecord[] {
  const r = rng(seed);
  const out: PaletteRecord[] = [RED_GREEN_PALETTE, VISION_SAFE_PALETTE];
  FAMILIES.forEach((fam, family) => {
    MOODS.forEach(([zh, en], i) => {
      const n = int(r, 4, 7);
      const colors = [hsl(fam.h, fam.s, fam.l)];
      while (colors.length < n) {
        const c = hsl(fam.h + int(r, -40, 40), fam.s + int(r, -30, 10), fam.l + int(r, -25, 25));
        if (!colors.includes(c)) colors.push(c);
      }
      if (i % 3 === 0) colors[n - 1] = hsl(0, 0, int(r, 20, 95));
      out.push({ name: `${fam.zh}${zh}`, name_en: `${fam.en} ${en}`, palette: colors, family });
    });
  });
  return out;
}

/** Main colours of a picture, most frequent first, with their shares. */
export function extractColors(bm: Bitmap, k = 7, seed = 6202): [string, number][] {
  const pts: [number, number, number][] = [];
  const total = bm.width * bm.height;
  const step = Math.max(1, Math.floor(total / 20000));
  for (let p = 0; p < total; p += step) {
    const i = p * 4;
    if (bm.data[i + 3] < 128) continue;
    pts.push([bm.data[i], bm.data[i + 1], bm.data[i + 2]]);
  }
  if (pts.length === 0) return [];
  const centres = initCentres(pts, k, rng(seed));
  const assign = new Int32Array(pts.length);
  for (let iter = 0; iter < 20; iter++) {
    let moved = false;
    pts.forEach((p, i) => {
      let best = 0,
        bestD = Infinity;
      centres.forEach((c, j) => {
        const d = (p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2 + (p[2] - c[2]) ** 2;
        if (d < bestD) {
          bestD = d;
          best = j;
        }
      });
      if (assign[i] !== best) {
        assign[i] = best;
        moved = true;
      }
    });
    const sums = centres.map(() => [0, 0, 0, 0]);
    pts.forEach((p, i) => {
      const s = sums[assign[i]];
      s[0] += p[0];
      s[1] += p[1];
      s[2] += p[2];
      s[3]++;
    });
    sums.forEach((s, j) => {
      if (s[3]) centres[j] = [s[0] / s[3], s[1] / s[3], s[2] / s[3]];
    });
    if (!moved && iter > 0) break;
  }
  const counts = new Map<string, number>();
  pts.forEach((_, i) => {
    const c = centres[assign[i]];
    const hex = rgbToHex(c[0], c[1], c[2]);
    counts.set(hex, (counts.get(hex) ?? 0) + 1);
  });
  return [...counts.entries()]
    .sort((a, b) => b[1] - a[1])
    .map(([hex, n]) => [hex, Math.round((n / pts.length) * 10000) / 100]);
}

/** k-means++ start: each further centre drawn with weight = squared distance. */
function initCentres(pts: [number, number, number][], k: number, r: Rng): [number, number, number][] {
  const distinct = new Set(pts.map((p) => p.join(','))).size;
  const n = Math.min(k, distinct);
  const centres: [number, number, number][] = [pts[Math.floor(r() * pts.length)]];
  while (centres.length < n) {
    const d = pts.map((p) =>
      Math.min(...centres.map((c) => (p[0] - c[0]) ** 2 + (p[1] - c[1]) ** 2 + (p[2] - c[2]) ** 2)),
    );
    const sum = d.reduce((a, b) => a + b, 0);
    let t = r() * sum;
    let idx = d.findIndex((v) => (t -= v) <= 0 && v > 0);
    if (idx < 0) idx = d.findIndex((v) => v > 0);
    centres.push([...pts[idx]] as [number, number, number]);
  }
  return centres;
}

export class PaletteService {
  readonly router = new Router();
  readonly palettes = generatePalettes();

  constructor() {
    this.router.post('/release/lumora-serverless/subject_palette', (ctx) => {
      const b = jsonBody(ctx);
      let list = this.palettes;
      if (b.color !== undefined && b.color !== null && b.color !== '') {
        const c = str(b.color);
        if (!/^[0-4]$/.test(c)) throw new BadRequest('color must be one of 0 to 4.');
        list = list.filter((p) => p.family === Number(c));
      }
      sendJson(ctx.res, 200, { result: list.map(({ name, name_en, palette }) => ({ name, name_en, palette })) });
    });
    this.router.post('/release/lumora-serverless/extract_colors', (ctx) => {
      const image = str(jsonBody(ctx).image);
      if (!image) throw new BadRequest('image is required.');
      let bm: Bitmap;
      try {
        bm = decodeImage(Buffer.from(image, 'base64'));
      } catch (e) {
        throw new BadRequest(`Cannot read the picture: ${(e as Error).message}`);
      }
      sendJson(ctx.res, 200, { result: extractColors(bm) });
    });
  }
}
