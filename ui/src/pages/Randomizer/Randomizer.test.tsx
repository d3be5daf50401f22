import { act, cleanup, fireEvent } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGE_GREETING } from '../../addin/wire';
import { FakeHost, setHostBackend } from '../../host';
import i18n from '../../i18n';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import { toWholeHsl } from './HslPicker';
import {
  limitAngle,
  limitTransparency,
  randomizeMessage,
  run,
  START_STATE,
  type RandomizerState,
  type TabIndex,
} from './randomizerModel';
import { describeRequest } from './requestPreview';

/** The start state with some tabs changed. */
function edited(changes: { [K in keyof RandomizerState]?: Partial<RandomizerState[K]> }): RandomizerState {
  const s = structuredClone(START_STATE);
  for (const key of Object.keys(changes) as (keyof RandomizerState)[]) Object.assign(s[key], changes[key]);
  return s;
}

describe('randomise message', () => {
  it.each<[string, TabIndex, RandomizerState, string]>([
    // start values: every code "0", ranges at their start texts
    ['colour, start', 0, START_STATE, '02000(0,0,100)000'],
    ['size, start', 1, START_STATE, '0210(0,300)00'],
    ['position, start (within slide)', 2, START_STATE, '022200'],
    ['angle, start (360, not 359)', 3, START_STATE, '023(0,360)00'],
    ['transparency, start', 4, START_STATE, '024(0,100)00'],
    [
      'colour, controlled text colour varying saturation, descending, uniform',
      0,
      edited({
        color: {
          type: '2',
          range: '1',
          hue: 200,
          saturation: 40,
          lightness: 60,
          variable: '1',
          sort: '2',
          uniform: true,
        },
      }),
      '02021(200,40,60)121',
    ],
    [
      // hidden controls still travel with their last values
      'colour, global range after edits under controlled',
      0,
      edited({ color: { type: '1', range: '0', hue: 15, saturation: 90, lightness: 45, variable: '2', sort: '1' } }),
      '02010(15,90,45)210',
    ],
    [
      'size, locked ratio, ascending',
      1,
      edited({ size: { scheme: '3', min: '20', max: '80', sort: '1' } }),
      '0213(20,80)10',
    ],
    ['size keeps what the field holds', 1, edited({ size: { min: '12.5', max: '1e3' } }), '0210(12.5,1e3)00'],
    [
      'position, vertically, ascending, uniform',
      2,
      edited({ position: { type: '1', sort: '1', uniform: true } }),
      '022111',
    ],
    ['angle, edited', 3, edited({ angle: { min: '30', max: '359', sort: '2' } }), '023(30,359)20'],
    [
      // uniform is offered only with an ordered sort but keeps its value
      'transparency, uniform left on under a random sort',
      4,
      edited({ transparency: { min: '10', max: '90', uniform: true } }),
      '024(10,90)01',
    ],
  ])('%s', (_, tab, state, message) => {
    expect(randomizeMessage(tab, state)).toBe(message);
  });

  it('orders every range on a run, whichever tab is sent', () => {
    const state = edited({
      size: { min: '400', max: '200' },
      angle: { min: '300', max: '40' },
      transparency: { min: '7', max: '70' },
    });
    const sized = run(1, state);
    expect(sized.message).toBe('0210(200,200)00');
    expect(sized.state.size).toMatchObject({ min: '200', max: '200' });
    expect(sized.state.angle).toMatchObject({ min: '40', max: '40' });
    expect(sized.state.transparency).toMatchObject({ min: '7', max: '70' });

    const coloured = run(0, state);
    expect(coloured.message).toBe('02000(0,0,100)000');
    expect(coloured.state.size.min).toBe('200');
  });

  it.each([
    // [field text, min, max] after ordering; whole numbers are compared
    ['9', '10', '9'],
    ['10', '9', '9'],
    ['', '5', ''],
    ['5', '', '5'],
    ['2.9', '2', '2.9'],
    ['4.1', '3', '3'],
  ])('orders min %s / max %s as min %s', (min, max, expected) => {
    expect(run(1, edited({ size: { min, max } })).state.size.min).toBe(expected);
  });
});

describe('limited fields', () => {
  it.each([
    // [typed, transparency, angle]
    ['500', '100', '359'],
    ['360', '100', '359'],
    ['-5', '0', '0'],
    ['42', '42', '42'],
    ['007', '7', '7'],
    ['12abc', '12', '12'],
    ['3.7', '3', '3'],
    ['', '', ''],
    ['abc', '', ''],
  ])('"%s" stores transparency "%s", angle "%s"', (typed, transparency, angle) => {
    expect(limitTransparency(typed)).toBe(transparency);
    expect(limitAngle(typed)).toBe(angle);
  });
});

describe('HSL picker values', () => {
  it.each([
    [
      { h: 359.6, s: 40.4, l: 60.5 },
      { hue: 360, saturation: 40, lightness: 61 },
    ],
    [
      { h: -3, s: 120, l: NaN },
      { hue: 0, saturation: 100, lightness: 0 },
    ],
    [
      { h: 0, s: 0, l: 100 },
      { hue: 0, saturation: 0, lightness: 100 },
    ],
  ])('%o -> %o', (color, hsl) => {
    expect(toWholeHsl(color)).toEqual(hsl);
  });
});

describe('request preview', () => {
  const en = (key: string) => i18n.t(key, { lng: 'en' });

  it.each<[TabIndex, RandomizerState, string]>([
    [0, START_STATE, 'Color: Fill · Global'],
    [
      0,
      edited({
        color: { range: '1', hue: 200, saturation: 40, lightness: 60, variable: '1', sort: '1', uniform: true },
      }),
      'Color: Fill · Controlled · Initial color: hsl(200, 40%, 60%) · Variable: Saturation · Sort: Ascending · Uniform',
    ],
    [1, START_STATE, 'Size: Random width and fixed height · Change range: 0 – 300 · Sort: Random'],
    // the sort is not offered with random width and height; the range is shown as it will go out
    [
      1,
      edited({ size: { scheme: '2', min: '400', max: '200' } }),
      'Size: Random width and random height · Change range: 200 – 200',
    ],
    [2, START_STATE, 'Position: Within slide'],
    [2, edited({ position: { type: '0', sort: '2', uniform: false } }), 'Position: Horizontally · Sort: Descending'],
    [3, edited({ angle: { min: '', sort: '0', uniform: true } }), 'Angle: Angle range: ?° – 360° · Sort: Random'],
    [4, START_STATE, 'Transparency: Transparency range: 0% – 100% · Sort: Random'],
  ])('tab %i: %#', (tab, state, words) => {
    expect(describeRequest(tab, state, en)).toBe(words);
  });

  it('speaks the window language', () => {
    const zh = (key: string) => i18n.t(key, { lng: 'zh' });
    expect(describeRequest(2, edited({ position: { type: '1', sort: '1' } }), zh)).toBe('位置：垂直方向 · 排序：升序');
  });
});

// ---- the page ----------------------------------------------------------------

let fake: FakeHost;

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  fake = new FakeHost();
  setHostBackend(fake);
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  setHostBackend(null);
});

async function mountRandomizer(): Promise<void> {
  await renderRoute('/2');
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
}

/** Messages to the add-in, greetings left out. */
const sent = () => FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
const input = (selector: string) => {
  const el = document.querySelector<HTMLInputElement>(selector);
  if (!el) throw new Error(`no ${selector}`);
  return el;
};
const exists = (selector: string) => document.querySelector(selector) !== null;
const choose = (name: string, code: string) => fireEvent.click(input(`input[name="${name}"][value="${code}"]`));
const type = (id: string, value: string) => fireEvent.change(input(`#${id}`), { target: { value } });
const openTab = (key: string) => fireEvent.click(document.getElementById(`randomizer-tab-${key}`)!);
const checkResult = () => fireEvent.click(document.getElementById('randomizer-run')!);
const preview = () => document.getElementById('randomizer-preview')?.textContent;

// The first render loads the page's chunk, which is slow on a busy machine.
describe('randomizer page', { timeout: 20_000 }, () => {
  it('sizes and centres its window, greets the add-in and sends the colour start values', async () => {
    await mountRandomizer();
    expect(fake.window).toMatchObject({ width: 542, height: 447 });
    expect(fake.window.centered).toBeGreaterThan(0);
    expect(FakeWebSocket.instances.flatMap((s) => s.sent)).toContain(PAGE_GREETING);
    expect(document.querySelector('[data-page="Randomizer"]')?.getAttribute('data-tab')).toBe('color');
    checkResult();
    expect(sent()).toEqual(['02000(0,0,100)000']);
  });

  it('greets again after a redraw', async () => {
    await mountRandomizer();
    const greetings = () => FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m === PAGE_GREETING).length;
    const before = greetings();
    choose('color-type', '1');
    expect(greetings()).toBeGreaterThan(before);
  });

  it('shows the controlled colour controls only while the range is controlled; their values travel either way', async () => {
    await mountRandomizer();
    expect(exists('#randomizer-hsl-picker')).toBe(false);
    choose('color-range', '1');
    expect(exists('#randomizer-hsl-picker')).toBe(true);
    expect(exists('input[name="color-uniform"]')).toBe(false);
    choose('color-variable', '2');
    choose('color-sort', '1');
    expect(exists('input[name="color-uniform"]')).toBe(true);
    fireEvent.click(input('input[name="color-uniform"]'));
    checkResult();
    choose('color-range', '0');
    expect(exists('#randomizer-hsl-picker')).toBe(false);
    expect(exists('input[name="color-sort"]')).toBe(false);
    checkResult();
    expect(sent()).toEqual(['02001(0,0,100)211', '02000(0,0,100)211']);
  });

  it('keeps every tab while switching and sends the shown one', async () => {
    await mountRandomizer();
    choose('color-type', '2');
    openTab('position');
    expect(exists('input[name="position-sort"]')).toBe(false);
    checkResult();
    choose('position-type', '0');
    choose('position-sort', '2');
    openTab('color');
    expect(input('input[name="color-type"][value="2"]').checked).toBe(true);
    openTab('position');
    checkResult();
    expect(sent()).toEqual(['022200', '022020']);
  });

  it('holds typed angles and transparencies within their limits; the angle maximum stays 360 until edited', async () => {
    await mountRandomizer();
    openTab('angle');
    expect(input('#angle-max').value).toBe('360');
    checkResult();
    type('angle-max', '500');
    expect(input('#angle-max').value).toBe('359');
    openTab('transparency');
    type('transparency-max', '500');
    type('transparency-min', '-5');
    expect(input('#transparency-max').value).toBe('100');
    expect(input('#transparency-min').value).toBe('0');
    checkResult();
    expect(sent()).toEqual(['023(0,360)00', '024(0,100)00']);
  });

  it('orders the size range on "Check result": 400 and 200 go out as 200 and 200, and the fields show it', async () => {
    await mountRandomizer();
    openTab('size');
    type('size-min', '400');
    expect(input('#size-range-min').value).toBe('400');
    type('size-range-max', '200');
    expect(preview()).toContain('200 – 200');
    checkResult();
    expect(sent()).toEqual(['0210(200,200)00']);
    expect(input('#size-min').value).toBe('200');
    expect(input('#size-range-min').value).toBe('200');
  });

  it('hides sort for random width and height, and uniform while the sort is random', async () => {
    await mountRandomizer();
    openTab('size');
    expect(exists('input[name="size-sort"]')).toBe(true);
    expect(exists('input[name="size-uniform"]')).toBe(false);
    choose('size-sort', '1');
    expect(exists('input[name="size-uniform"]')).toBe(true);
    choose('size-scheme', '2');
    expect(exists('input[name="size-sort"]')).toBe(false);
    checkResult();
    expect(sent()).toEqual(['0212(0,300)10']);
  });

  it('sends nothing while a bound of the shown range is empty, and says why with a red outline', async () => {
    await mountRandomizer();
    openTab('angle');
    type('angle-min', '');
    const button = document.getElementById('randomizer-run') as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(input('#angle-min').getAttribute('aria-invalid')).toBe('true');
    checkResult();
    expect(sent()).toEqual([]);
    // another tab with complete values can still be sent
    openTab('transparency');
    expect(button.disabled).toBe(false);
    checkResult();
    expect(sent()).toEqual(['024(0,100)00']);
  });

  it('previews the request in words before it is sent', async () => {
    await mountRandomizer();
    expect(preview()).toBe('颜色：填充 · 全局');
    openTab('transparency');
    expect(preview()).toBe('透明度：透明度范围：0% – 100% · 排序：随机');
  });

  it('queues the message while the add-in is away and sends it once the link opens', async () => {
    await renderRoute('/2');
    checkResult();
    expect(sent()).toEqual([]);
    act(() => {
      for (const socket of FakeWebSocket.instances) socket.open();
    });
    expect(sent()).toEqual(['02000(0,0,100)000']);
  });
});
