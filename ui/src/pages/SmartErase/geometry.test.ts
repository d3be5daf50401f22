import { describe, expect, it } from 'vitest';
import {
  canvasSizeFor,
  displaySizeFor,
  fitRect,
  IDENTITY_VIEW,
  panBy,
  toContent,
  wheelPixels,
  zoomAt,
} from './geometry';

describe('canvasSizeFor', () => {
  it.each([
    // [natural width, natural height, canvas width, canvas height]
    [1200, 800, 560, 374], // 373.33 rounded up
    [800, 1200, 374, 560],
    [1000, 1000, 560, 560],
    [240, 180, 560, 420], // exact: no rounding up of a whole number
    [4000, 3000, 560, 420],
    [5000, 10, 560, 2],
    [1, 1, 560, 560],
    [0, 0, 560, 560], // nothing decoded yet
  ])('%i x %i -> %i x %i', (w, h, cw, ch) => {
    expect(canvasSizeFor(w, h)).toEqual({ width: cw, height: ch });
  });
});

describe('fitRect', () => {
  it('fills a canvas of the same proportions and centres a picture of other proportions', () => {
    expect(fitRect({ width: 1200, height: 800 }, { width: 560, height: 374 })).toEqual({
      x: 0,
      y: expect.closeTo(0.33, 2) as number,
      width: 560,
      height: expect.closeTo(373.33, 2) as number,
    });
    expect(fitRect({ width: 100, height: 200 }, { width: 560, height: 560 })).toEqual({
      x: 140,
      y: 0,
      width: 280,
      height: 560,
    });
  });
});

describe('view', () => {
  it('zooms in when the wheel rolls up and out when it rolls down, keeping the point under the pointer', () => {
    const at = { x: 200, y: 100 };
    const before = toContent(IDENTITY_VIEW, at);
    const zoomed = zoomAt(IDENTITY_VIEW, at, -100);
    expect(zoomed.scale).toBeGreaterThan(1.1);
    expect(zoomed.scale).toBeLessThan(1.3);
    expect(toContent(zoomed, at).x).toBeCloseTo(before.x);
    expect(toContent(zoomed, at).y).toBeCloseTo(before.y);
    expect(zoomAt(zoomed, at, 100).scale).toBeCloseTo(1);
    expect(zoomAt(IDENTITY_VIEW, at, 100).scale).toBeLessThan(1);
  });

  it('takes several notches to cross the range, the same number each way', () => {
    const notches = (direction: number): number => {
      let view = IDENTITY_VIEW;
      let n = 0;
      while (view.scale < 3 && view.scale > 0.33 && n < 100) {
        view = zoomAt(view, { x: 0, y: 0 }, wheelPixels(direction * 100, 0, 560));
        n++;
      }
      return n;
    };
    expect(notches(-1)).toBeGreaterThanOrEqual(5);
    expect(notches(-1)).toBe(notches(1));
  });

  it.each([
    // [deltaY, deltaMode, pixels]: pixels, lines, pages; one event moves at most one notch
    [-30, 0, -30],
    [-1000, 0, -100],
    [3, 1, 48],
    [-1, 2, -100],
  ])('counts wheel movement %d in mode %d as %d pixels', (deltaY, mode, pixels) => {
    expect(wheelPixels(deltaY, mode, 560)).toBe(pixels);
  });

  it('keeps the scale between 0.33 and 3', () => {
    let view = IDENTITY_VIEW;
    for (let i = 0; i < 50; i++) view = zoomAt(view, { x: 0, y: 0 }, -100);
    expect(view.scale).toBe(3);
    for (let i = 0; i < 50; i++) view = zoomAt(view, { x: 0, y: 0 }, 100);
    expect(view.scale).toBe(0.33);
    const atMax = { scale: 3, x: -10, y: -20 };
    expect(zoomAt(atMax, { x: 50, y: 50 }, -40)).toBe(atMax);
  });

  it('maps pointer positions through zoom and pan', () => {
    const view = panBy({ scale: 2, x: 0, y: 0 }, 30, -10);
    expect(toContent(view, { x: 130, y: 90 })).toEqual({ x: 50, y: 50 });
  });
});

describe('displaySizeFor', () => {
  it.each([
    // a big picture keeps three times the canvas detail (the deepest zoom)
    [4000, 3000, 1, 1680, 1260],
    [4000, 3000, 2, 3360, 2520],
    // a small one is drawn as it is
    [1200, 800, 1, 1200, 800],
    [240, 180, 1, 240, 180],
  ])('%i x %i at pixel ratio %i -> %i x %i', (w, h, ratio, dw, dh) => {
    const natural = { width: w, height: h };
    expect(displaySizeFor(natural, { width: 560, height: Math.ceil((560 * h) / w) }, ratio)).toEqual({
      width: dw,
      height: dh,
    });
  });
});
