// The large picture, drawn one sample at a time.
//
// The viewer's own picture facility draws all sixteen jittered samples of a
// 3840 x 2160 picture in one go and then reads it back synchronously: on a
// software renderer that holds the page for minutes and cannot be stopped.
// Here each sample is one piece of work: it is drawn, waited for without
// blocking the page, read back, and added to the picture a band of rows at a
// time (while the renderer draws the next sample) with the weight the
// viewer's own multi-sample pass gives it, so the result looks the same.
// Between pieces the page handles input, shows the progress and may cancel.
//
// The whole frame is drawn for every sample rather than tiles of it: ambient
// occlusion looks up depth up to hundreds of pixels away at this size, and a
// tile would lack its neighbours' depth and show seams.

/** How far a picture is: `done` of `total` samples added. */
export interface PictureProgress {
  done: number;
  total: number;
}

/** The rejection of a picture that was cancelled. */
export class PictureCancelled extends Error {
  constructor() {
    super('the picture was cancelled');
    this.name = 'AbortError';
  }
}

export function isCancelled(err: unknown): boolean {
  // An aborted signal's own reason is a DOMException named so.
  return typeof err === 'object' && err !== null && (err as { name?: unknown }).name === 'AbortError';
}

/**
 * The weight of each of `count` samples: equal shares, spread evenly over a
 * range of 1/32 so the rounding errors of the sum cancel out. This is how the
 * viewer's multi-sample pass weighs its samples; the weights add up to 1.
 */
export function sampleWeights(count: number): number[] {
  const base = 1 / count;
  const spread = 1 / 32;
  return Array.from({ length: count }, (_, i) => base + spread * (-0.5 + (i + 0.5) / count));
}

/** Bands of at most `rows` rows that cover `height` rows from the top, in order. */
export function bands(height: number, rows: number): { y: number; height: number }[] {
  const out: { y: number; height: number }[] = [];
  const step = Math.max(1, Math.floor(rows));
  for (let y = 0; y < height; y += step) out.push({ y, height: Math.min(step, height - y) });
  return out;
}

/** What draws the samples: the viewer's renderer, or a stand-in in tests. */
export interface SampleSource {
  readonly width: number;
  readonly height: number;
  /** How many jittered samples make the picture. */
  readonly samples: number;
  /** Draws sample `index`; resolves once the renderer has finished it. */
  draw(index: number): Promise<void>;
  /**
   * Reads `height` rows of the last drawn sample starting at row `y` counted
   * from the bottom (as the renderer stores them): RGBA, alpha premultiplied.
   */
  read(y: number, height: number, into: Uint8Array): void;
}

export interface PictureOptions {
  signal?: AbortSignal;
  onProgress?: (progress: PictureProgress) => void;
  /** Rows added per piece of work. */
  bandRows?: number;
  /** Lets the page run between pieces of work. */
  pause?: () => Promise<void>;
}

/** The pixels of a picture, top row first, RGBA, alpha not premultiplied. */
export interface Pixels {
  width: number;
  height: number;
  data: Uint8ClampedArray<ArrayBuffer>;
}

const DEFAULT_BAND_ROWS = 135;

/** A macrotask: the page may draw a frame and handle input before the next piece. */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Rejects at once when `signal` aborts, else settles as `work` does. */
function unlessCancelled<T>(work: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return work;
  if (signal.aborted) return Promise.reject(new PictureCancelled());
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(new PictureCancelled());
    signal.addEventListener('abort', onAbort, { once: true });
    work.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (err: unknown) => {
        signal.removeEventListener('abort', onAbort);
        reject(err);
      },
    );
  });
}

/**
 * Draws every sample of `source`, adds them up with the viewer's weights and
 * returns the picture. Cancelling through `signal` rejects with
 * `PictureCancelled` at once; no further sample is started.
 */
export async function drawPicture(source: SampleSource, options: PictureOptions = {}): Promise<Pixels> {
  const { signal, onProgress } = options;
  const pause = options.pause ?? nextTask;
  const { width, height, samples } = source;
  const stride = width * 4;
  const rows = bands(height, options.bandRows ?? DEFAULT_BAND_ROWS);
  const weights = sampleWeights(samples);
  const check = () => {
    if (signal?.aborted) throw new PictureCancelled();
  };

  check();
  const sum = new Float32Array(stride * height);
  const frame = new Uint8Array(stride * height);
  onProgress?.({ done: 0, total: samples });
  let drawing: Promise<void> | null = samples > 0 ? source.draw(0) : null;
  for (let i = 0; i < samples; i++) {
    if (drawing) await unlessCancelled(drawing, signal);
    check();
    // The sample is read back whole (the renderer has finished it, so this
    // is a copy), and the next one starts on the renderer while this one is
    // added up here.
    for (const { y, height: h } of rows) source.read(y, h, frame.subarray(y * stride, (y + h) * stride));
    drawing = i + 1 < samples ? source.draw(i + 1) : null;
    // A picture abandoned now leaves that draw to finish on its own.
    drawing?.catch(() => undefined);
    const weight = weights[i] ?? 0;
    for (const { y, height: h } of rows) {
      check();
      const end = (y + h) * stride;
      for (let k = y * stride; k < end; k++) sum[k]! += weight * frame[k]!;
      await pause();
    }
    onProgress?.({ done: i + 1, total: samples });
  }

  // Rounded as the renderer rounds into its 8-bit target, turned top row
  // first, and alpha taken out of the colours (a colour never exceeds its
  // alpha, premultiplied).
  const data = new Uint8ClampedArray(stride * height);
  for (const { y, height: h } of rows) {
    check();
    for (let row = y; row < y + h; row++) {
      const from = row * stride;
      const to = (height - 1 - row) * stride;
      for (let x = 0; x < stride; x += 4) {
        const a = Math.round(sum[from + x + 3]!);
        data[to + x + 3] = a;
        if (a === 0) continue;
        // Truncated, as the viewer's own picture does.
        data[to + x] = Math.floor((Math.round(sum[from + x]!) * 255) / a);
        data[to + x + 1] = Math.floor((Math.round(sum[from + x + 1]!) * 255) / a);
        data[to + x + 2] = Math.floor((Math.round(sum[from + x + 2]!) * 255) / a);
      }
    }
    await pause();
  }
  check();
  return { width, height, data };
}
