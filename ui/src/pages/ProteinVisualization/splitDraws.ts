// Draws cut into bands of rows, so no single piece of work on the renderer
// is long.
//
// A sample of the large picture is a chain of full-size passes (geometry,
// depth, occlusion, outline, smoothing, composite), each of which is one
// job for the renderer: seconds at 3840 x 2160 on a software renderer, and
// a graphics processor does not stop in the middle of a draw for the page's
// own frames. Here every draw (and every clear bounded by the scissor box)
// made meanwhile is issued as several draws, each confined by the scissor
// test to one band of rows of what it would have covered, with a flush after
// each band so the renderer takes them as separate pieces of work and can
// fit the page's frames in between.
//
// Every pass still draws over its full-size targets before the next pass
// starts: a band of the occlusion pass reads the whole depth picture drawn
// before it, so the result is the same as drawing each pass in one go, and
// no seams appear where bands meet. What a draw covers pixel by pixel does
// not depend on the scissor box, only whether it is kept.

/** A rectangle in a render target, in pixels, from its bottom left corner. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Bands of whole rows that together cover `box`, each of at most
 * `maxPixels` pixels (but at least two rows), bottom first. Band edges fall
 * on multiples of the band height counted from row 0 of the target; that
 * height is a multiple of `align` where the pixels allow, so a software
 * renderer's tiles are not cut in two.
 */
export function rowBands(box: Box, maxPixels: number, align = 64): Box[] {
  if (box.width <= 0 || box.height <= 0) return [];
  // Whole multiples of `align` rows where that fits, else an even number of
  // rows (pixels are shaded in 2 x 2 blocks).
  const fits = Math.floor(maxPixels / box.width);
  const step = fits >= align ? Math.floor(fits / align) * align : Math.max(2, fits - (fits % 2));
  const out: Box[] = [];
  const top = box.y + box.height;
  for (let y = box.y; y < top;) {
    const end = Math.min(top, (Math.floor(y / step) + 1) * step);
    out.push({ x: box.x, y, width: box.width, height: end - y });
    y = end;
  }
  return out;
}

/** What the splitting did, for diagnostics. */
export interface SplitCount {
  /** Draws and clears issued by the viewer. */
  calls: number;
  /** Bands they became. */
  pieces: number;
}

/** Names of the drawing calls of a context or of an extension object. */
const DRAW_CALL = /^(multi)?[dD]raw(Arrays|Elements|RangeElements)/;

type Fn = (...args: unknown[]) => unknown;

/** The names of the drawing calls `host` has, its own or inherited. */
function drawCalls(host: object): string[] {
  const names = new Set<string>();
  for (let o: object | null = host; o && o !== Object.prototype; o = Object.getPrototypeOf(o) as object | null) {
    for (const key of Object.getOwnPropertyNames(o)) if (DRAW_CALL.test(key)) names.add(key);
  }
  return [...names];
}

/**
 * Cuts every draw made on `gl` (and on the extension objects in `hosts`
 * that draw on it, such as the viewer's instancing helpers) into bands of at
 * most `maxPixels` pixels until the returned function is called, which puts
 * the calls back as they were. The scissor box and test are left as the
 * viewer set them after every split call.
 */
export function splitDraws(
  gl: WebGLRenderingContext | WebGL2RenderingContext,
  hosts: readonly unknown[],
  maxPixels: number,
): { restore: () => void; count: SplitCount } {
  const count: SplitCount = { calls: 0, pieces: 0 };
  const put: { host: Record<string, unknown>; key: string; own: boolean; value: unknown }[] = [];
  const replace = (host: object, key: string, make: (original: Fn) => Fn) => {
    const h = host as Record<string, unknown>;
    const original = h[key];
    if (typeof original !== 'function') return;
    put.push({ host: h, key, own: Object.prototype.hasOwnProperty.call(h, key), value: original });
    const bound = (original as Fn).bind(host);
    h[key] = make(bound);
  };
  // What the viewer has set, followed from here on; asked of the context
  // only if a draw comes before the viewer sets it, since asking waits for
  // all the work queued on the renderer (the caller can set it first).
  let scissorBox: number[] | null = null;
  let viewportBox: number[] | null = null;
  let scissorOn: boolean | null = null;
  const known = () => {
    scissorBox ??= Array.from(gl.getParameter(gl.SCISSOR_BOX) as Int32Array);
    viewportBox ??= Array.from(gl.getParameter(gl.VIEWPORT) as Int32Array);
    scissorOn ??= gl.isEnabled(gl.SCISSOR_TEST);
    return { scissorBox, viewportBox, scissorOn };
  };
  const [scissor, enable, disable, flush] = [gl.scissor, gl.enable, gl.disable, gl.flush].map(
    (f) => (f as Fn).bind(gl) as (...a: number[]) => void,
  ) as [(...a: number[]) => void, (c: number) => void, (c: number) => void, () => void];

  const inBands = (run: () => unknown, clear: boolean) => {
    count.calls++;
    const { scissorBox: box, viewportBox: view, scissorOn: on } = known();
    // A clear is bounded by the scissor box only; a draw by the viewport too.
    const [x, y, width, height] = on ? box : clear ? [0, 0, 0, 0] : view;
    const pieces = rowBands({ x: x!, y: y!, width: width!, height: height! }, maxPixels);
    if (pieces.length <= 1) {
      count.pieces++;
      return run();
    }
    if (!on) enable(gl.SCISSOR_TEST);
    for (const p of pieces) {
      scissor(p.x, p.y, p.width, p.height);
      run();
      flush();
      count.pieces++;
    }
    scissor(box[0]!, box[1]!, box[2]!, box[3]!);
    if (!on) disable(gl.SCISSOR_TEST);
    return undefined;
  };

  replace(gl, 'scissor', (original) => (...args) => {
    scissorBox = args.slice(0, 4) as number[];
    return original(...args);
  });
  replace(gl, 'viewport', (original) => (...args) => {
    viewportBox = args.slice(0, 4) as number[];
    return original(...args);
  });
  replace(gl, 'enable', (original) => (...args) => {
    if (args[0] === gl.SCISSOR_TEST) scissorOn = true;
    return original(...args);
  });
  replace(gl, 'disable', (original) => (...args) => {
    if (args[0] === gl.SCISSOR_TEST) scissorOn = false;
    return original(...args);
  });
  const banded =
    (clear: boolean) =>
    (original: Fn): Fn =>
    (...args) =>
      inBands(() => original(...args), clear);
  replace(gl, 'clear', banded(true));
  for (const host of [gl, ...hosts]) {
    if (typeof host !== 'object' || host === null) continue;
    for (const key of drawCalls(host)) replace(host, key, banded(false));
  }

  return {
    count,
    restore() {
      for (const { host, key, own, value } of put.reverse()) {
        if (own) host[key] = value;
        else delete host[key];
      }
    },
  };
}
