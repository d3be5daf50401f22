import { PixelData } from 'molstar/lib/mol-util/image';
import { describe, expect, it, vi } from 'vitest';
import { bands, drawPicture, isCancelled, PictureCancelled, sampleWeights, type SampleSource } from './picture';

const noPause = () => Promise.resolve();

/**
 * A renderer stand-in: sample `i` is `frames[i]` (RGBA rows bottom-up, as the
 * renderer stores them). `gate` holds a draw until the test lets it go.
 */
function source(width: number, height: number, frames: Uint8Array[], gate?: (i: number) => Promise<void>) {
  const log: string[] = [];
  let current = -1;
  const s: SampleSource = {
    width,
    height,
    samples: frames.length,
    async draw(i) {
      log.push(`draw ${i}`);
      await gate?.(i);
      current = i;
    },
    read(y, rows, into) {
      log.push(`read ${current} ${y}+${rows}`);
      const frame = frames[current]!;
      into.set(frame.subarray(y * width * 4, (y + rows) * width * 4));
    },
  };
  return { source: s, log };
}

/** A premultiplied frame of random pixels (colour never above alpha). */
function randomFrame(width: number, height: number, seed: number): Uint8Array {
  let x = seed;
  const next = () => (x = (x * 1103515245 + 12345) % 2147483648) % 256;
  const frame = new Uint8Array(width * height * 4);
  for (let p = 0; p < frame.length; p += 4) {
    const a = next() % 3 === 0 ? 0 : next();
    frame[p + 3] = a;
    for (let c = 0; c < 3; c++) frame[p + c] = a === 0 ? 0 : next() % (a + 1);
  }
  return frame;
}

describe('bands of rows', () => {
  it.each([
    [2160, 135, 16, 135],
    [2160, 1000, 3, 160],
    [7, 3, 3, 1],
    [5, 5, 1, 5],
    [4, 0, 4, 1],
  ])('%i rows by %i make %i bands, the last of %i rows', (height, rows, count, last) => {
    const out = bands(height, rows);
    expect(out).toHaveLength(count);
    expect(out.at(-1)?.height).toBe(last);
    // Contiguous from the top, covering every row once.
    let y = 0;
    for (const band of out) {
      expect(band.y).toBe(y);
      y += band.height;
    }
    expect(y).toBe(height);
  });
});

describe('sample weights', () => {
  it.each([1, 2, 4, 8, 16, 32])('%i samples: weights add up to 1 and stay within 1/64 of an equal share', (n) => {
    const w = sampleWeights(n);
    expect(w).toHaveLength(n);
    expect(w.reduce((a, b) => a + b, 0)).toBeCloseTo(1, 12);
    for (const x of w) expect(Math.abs(x - 1 / n)).toBeLessThanOrEqual(1 / 64);
  });
});

describe('drawing a picture a sample at a time', () => {
  it('one sample comes out as the viewer library turns its read-back into a picture', async () => {
    const [width, height] = [5, 7];
    const frame = randomFrame(width, height, 42);
    const { source: s } = source(width, height, [frame]);
    const got = await drawPicture(s, { bandRows: 3, pause: noPause });
    // The library's own steps: rows turned top first, alpha divided out.
    const expected = PixelData.divideByAlpha(PixelData.flipY(PixelData.create(frame.slice(), width, height)));
    expect(Array.from(got.data)).toEqual(Array.from(new Uint8ClampedArray(expected.array)));
    expect([got.width, got.height]).toEqual([width, height]);
  });

  it('adds the samples with their weights, rounding as an 8-bit target does', async () => {
    const [width, height] = [2, 2];
    // Opaque pixels; sample i has red = 16 * i everywhere, the rest 0.
    const frames = Array.from({ length: 16 }, (_, i) => {
      const f = new Uint8Array(width * height * 4);
      for (let p = 0; p < f.length; p += 4) [f[p], f[p + 3]] = [16 * i, 255];
      return f;
    });
    const { source: s } = source(width, height, frames);
    const got = await drawPicture(s, { pause: noPause });
    const w = sampleWeights(16);
    const red = Math.round(w.reduce((sum, x, i) => sum + x * 16 * i, 0));
    expect(Array.from(got.data.subarray(0, 4))).toEqual([red, 0, 0, 255]);
    expect(red).not.toBe(Math.round((16 * 15) / 2)); // the weights are not equal shares
  });

  it('reads each sample band by band after drawing it, pausing between pieces, and reports each sample', async () => {
    const { source: s, log } = source(3, 5, [randomFrame(3, 5, 1), randomFrame(3, 5, 2)]);
    const progress: string[] = [];
    const pause = vi.fn(noPause);
    await drawPicture(s, { bandRows: 2, pause, onProgress: (p) => progress.push(`${p.done}/${p.total}`) });
    expect(log).toEqual([
      'draw 0',
      'read 0 0+2',
      'read 0 2+2',
      'read 0 4+1',
      'draw 1',
      'read 1 0+2',
      'read 1 2+2',
      'read 1 4+1',
    ]);
    expect(progress).toEqual(['0/2', '1/2', '2/2']);
    // After every band read and every band of the finished picture.
    expect(pause).toHaveBeenCalledTimes(2 * 3 + 3);
  });

  it('a cancel while a sample is on the renderer ends at once and starts nothing more', async () => {
    const held: (() => void)[] = [];
    const { source: s, log } = source(2, 2, [randomFrame(2, 2, 1), randomFrame(2, 2, 2), randomFrame(2, 2, 3)], (i) =>
      i === 1 ? new Promise<void>((resolve) => held.push(resolve)) : Promise.resolve(),
    );
    const run = new AbortController();
    const progress: number[] = [];
    const picture = drawPicture(s, {
      signal: run.signal,
      pause: noPause,
      onProgress: (p) => progress.push(p.done),
    });
    await vi.waitFor(() => expect(held).toHaveLength(1));
    run.abort();
    const err = await picture.catch((e: unknown) => e);
    expect(err).toBeInstanceOf(PictureCancelled);
    expect(isCancelled(err)).toBe(true);
    // The held sample finishes on the renderer later; nothing reads it or draws on.
    held[0]!();
    await new Promise((r) => setTimeout(r, 10));
    expect(log).toEqual(['draw 0', 'read 0 0+2', 'draw 1']);
    expect(progress).toEqual([0, 1]);
  });

  it('a cancel while a sample is added up stops there, leaving the next sample to finish on its own', async () => {
    const run = new AbortController();
    const frames = [randomFrame(2, 4, 1), randomFrame(2, 4, 2)];
    const { source: s, log } = source(2, 4, frames);
    let pauses = 0;
    const progress: number[] = [];
    const picture = drawPicture(s, {
      signal: run.signal,
      bandRows: 1,
      onProgress: (p) => progress.push(p.done),
      pause: async () => {
        if (++pauses === 2) run.abort();
      },
    });
    await expect(picture).rejects.toBeInstanceOf(PictureCancelled);
    // The second sample was already on the renderer; it is never read.
    expect(log).toEqual(['draw 0', 'read 0 0+1', 'read 0 1+1', 'read 0 2+1', 'read 0 3+1', 'draw 1']);
    expect(pauses).toBe(2);
    expect(progress).toEqual([0]);
  });

  it('an already cancelled picture draws nothing', async () => {
    const run = new AbortController();
    run.abort();
    const { source: s, log } = source(2, 2, [randomFrame(2, 2, 1)]);
    await expect(drawPicture(s, { signal: run.signal, pause: noPause })).rejects.toBeInstanceOf(PictureCancelled);
    expect(log).toEqual([]);
  });

  it('a failing draw is not taken for a cancel', async () => {
    const s: SampleSource = {
      width: 1,
      height: 1,
      samples: 2,
      draw: () => Promise.reject(new Error('context lost')),
      read: () => undefined,
    };
    const err = await drawPicture(s, { pause: noPause }).catch((e: unknown) => e);
    expect(isCancelled(err)).toBe(false);
    expect(String(err)).toMatch(/context lost/);
  });
});
