import { describe, expect, it } from 'vitest';
import { rowBands, splitDraws, type Box } from './splitDraws';

describe('bands of rows of a box', () => {
  it.each([
    // box, most pixels, bands, the last as [y, height], rows between inner edges
    [{ x: 0, y: 0, width: 3840, height: 2160 }, 3840 * 64, 34, [2112, 48], 64],
    [{ x: 0, y: 0, width: 3840, height: 2160 }, 3840 * 200, 12, [2112, 48], 192],
    [{ x: 0, y: 0, width: 3840, height: 2160 }, 3840 * 16, 135, [2144, 16], 16],
    [{ x: 0, y: 0, width: 3840, height: 2160 }, 3840 * 19, 120, [2142, 18], 18],
    [{ x: 0, y: 0, width: 1920, height: 1080 }, 3840 * 64, 9, [1024, 56], 128],
    [{ x: 10, y: 100, width: 100, height: 100 }, 100 * 64, 3, [192, 8], 64],
    [{ x: 0, y: 0, width: 3840, height: 40 }, 3840 * 64, 1, [0, 40], 64],
    [{ x: 0, y: 0, width: 4000, height: 100 }, 100, 50, [98, 2], 2],
  ])('%o at %i pixels: %i bands, the last %o', (box, most, count, last, step) => {
    const out = rowBands(box, most);
    expect(out).toHaveLength(count);
    expect([out.at(-1)?.y, out.at(-1)?.height]).toEqual(last);
    // Contiguous, whole width, covering the box once, inner edges on multiples of the band height.
    let y = box.y;
    for (const band of out) {
      expect([band.x, band.width, band.y]).toEqual([box.x, box.width, y]);
      expect(band.height * box.width).toBeLessThanOrEqual(Math.max(most, 2 * box.width));
      y += band.height;
      if (y < box.y + box.height) expect(y % step).toBe(0);
    }
    expect(y).toBe(box.y + box.height);
  });

  it('an empty box has no bands', () => {
    expect(rowBands({ x: 0, y: 0, width: 0, height: 10 }, 100)).toEqual([]);
    expect(rowBands({ x: 0, y: 0, width: 10, height: 0 }, 100)).toEqual([]);
  });
});

/** A WebGL stand-in that logs the calls the splitting cares about. */
function fakeGl(scissor: Box, viewport: Box, scissorOn: boolean) {
  const log: string[] = [];
  const state = { scissor: [scissor.x, scissor.y, scissor.width, scissor.height], scissorOn };
  const SCISSOR_TEST = 0x0c11;
  class Context {
    SCISSOR_TEST = SCISSOR_TEST;
    SCISSOR_BOX = 0x0c10;
    VIEWPORT = 0x0ba2;
    getParameter(p: number) {
      return new Int32Array(
        p === this.SCISSOR_BOX ? state.scissor : [viewport.x, viewport.y, viewport.width, viewport.height],
      );
    }
    isEnabled(cap: number) {
      return cap === SCISSOR_TEST && state.scissorOn;
    }
    scissor(x: number, y: number, w: number, h: number) {
      state.scissor = [x, y, w, h];
    }
    viewport(x: number, y: number, w: number, h: number) {
      log.push(`viewport ${x} ${y} ${w} ${h}`);
    }
    enable(cap: number) {
      if (cap === SCISSOR_TEST) state.scissorOn = true;
    }
    disable(cap: number) {
      if (cap === SCISSOR_TEST) state.scissorOn = false;
    }
    flush() {
      log.push('flush');
    }
    clear(mask: number) {
      log.push(`clear ${mask} ${this.where()}`);
    }
    drawArrays(mode: number, first: number, count: number) {
      log.push(`drawArrays ${mode} ${first} ${count} ${this.where()}`);
    }
    drawBuffers() {
      log.push(`drawBuffers ${this.where()}`);
    }
    where() {
      return state.scissorOn ? `in ${state.scissor.join(',')}` : 'unscissored';
    }
  }
  const gl = new Context();
  // An instancing helper as the viewer makes it: functions bound to the context.
  const instancing = {
    drawElementsInstanced: (mode: number, count: number) => log.push(`instanced ${mode} ${count} ${gl.where()}`),
  };
  return { gl: gl as unknown as WebGL2RenderingContext, instancing, log, state, raw: gl };
}

describe('splitting draws into bands', () => {
  it('cuts draws and scissored clears into bands of the scissor box, flushing after each, and keeps the box', () => {
    const f = fakeGl({ x: 0, y: 0, width: 100, height: 150 }, { x: 0, y: 0, width: 100, height: 150 }, true);
    const split = splitDraws(f.gl, [f.instancing, null, true], 100 * 64);
    f.gl.clear(16384);
    f.gl.drawArrays(4, 0, 6);
    f.instancing.drawElementsInstanced(4, 9);
    f.gl.drawBuffers([]);
    const bands = ['in 0,0,100,64', 'in 0,64,100,64', 'in 0,128,100,22'];
    const cut = (call: string) => bands.flatMap((b) => [`${call} ${b}`, 'flush']);
    expect(f.log).toEqual([
      ...cut('clear 16384'),
      ...cut('drawArrays 4 0 6'),
      ...cut('instanced 4 9'),
      // Not a draw: left alone.
      'drawBuffers in 0,0,100,150',
    ]);
    expect(f.state.scissor).toEqual([0, 0, 100, 150]);
    expect(split.count).toEqual({ calls: 3, pieces: 9 });
    split.restore();
  });

  it('follows the box the viewer sets later, and bounds draws by the viewport while the scissor test is off', () => {
    const f = fakeGl({ x: 0, y: 0, width: 1, height: 1 }, { x: 0, y: 0, width: 10, height: 100 }, false);
    const split = splitDraws(f.gl, [], 10 * 64);
    // A clear with the test off covers the whole target: left whole.
    f.gl.clear(256);
    f.gl.drawArrays(4, 0, 3);
    f.gl.enable(f.gl.SCISSOR_TEST);
    f.gl.scissor(0, 60, 10, 10);
    f.gl.drawArrays(4, 0, 3);
    f.gl.viewport(0, 0, 10, 40);
    f.gl.disable(f.gl.SCISSOR_TEST);
    f.gl.drawArrays(4, 0, 3);
    expect(f.log).toEqual([
      'clear 256 unscissored',
      'drawArrays 4 0 3 in 0,0,10,64',
      'flush',
      'drawArrays 4 0 3 in 0,64,10,36',
      'flush',
      'drawArrays 4 0 3 in 0,60,10,4',
      'flush',
      'drawArrays 4 0 3 in 0,64,10,6',
      'flush',
      'viewport 0 0 10 40',
      'drawArrays 4 0 3 unscissored',
    ]);
    // The test is off again and the box is the viewer's.
    expect(f.state).toMatchObject({ scissorOn: false, scissor: [0, 60, 10, 10] });
    split.restore();
  });

  it('restores the calls it replaced', () => {
    const f = fakeGl({ x: 0, y: 0, width: 10, height: 200 }, { x: 0, y: 0, width: 10, height: 200 }, true);
    const ownDraw = f.instancing.drawElementsInstanced;
    const split = splitDraws(f.gl, [f.instancing], 10 * 64);
    expect(Object.keys(f.raw)).toContain('drawArrays');
    split.restore();
    // Prototype methods are no longer shadowed; the helper's own function is back.
    for (const key of ['drawArrays', 'clear', 'scissor', 'enable', 'disable', 'viewport']) {
      expect(Object.prototype.hasOwnProperty.call(f.raw, key)).toBe(false);
    }
    expect(f.instancing.drawElementsInstanced).toBe(ownDraw);
    f.gl.drawArrays(4, 0, 3);
    expect(f.log).toEqual(['drawArrays 4 0 3 in 0,0,10,200']);
  });
});

describe('what the splitting asks of the context', () => {
  it('asks nothing when the viewer sets the scissor and viewport before drawing, and asks once otherwise', () => {
    for (const setFirst of [true, false]) {
      const f = fakeGl({ x: 0, y: 0, width: 10, height: 100 }, { x: 0, y: 0, width: 10, height: 100 }, true);
      let asked = 0;
      const getParameter = f.raw.getParameter.bind(f.raw);
      f.raw.getParameter = (p: number) => {
        asked++;
        return getParameter(p);
      };
      const split = splitDraws(f.gl, [], 10 * 64);
      if (setFirst) {
        f.gl.enable(f.gl.SCISSOR_TEST);
        f.gl.scissor(0, 0, 10, 100);
        f.gl.viewport(0, 0, 10, 100);
      }
      f.gl.drawArrays(4, 0, 3);
      f.gl.drawArrays(4, 0, 3);
      expect(f.log.filter((l) => l.startsWith('drawArrays'))).toHaveLength(4);
      expect(asked).toBe(setFirst ? 0 : 2);
      split.restore();
    }
  });
});
