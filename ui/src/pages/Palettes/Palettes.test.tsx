import { act, cleanup, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PAGE_GREETING } from '../../addin/wire';
import i18n from '../../i18n';
import { simulate } from '../../utils/colourVision';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import {
  addinMessages,
  installPaletteEnvironment,
  json,
  mountPalettePage,
  notices,
  settle,
  uninstallPaletteEnvironment,
  type PaletteHarness,
} from '../../test/paletteHarness';
import { fetchPalettesAhead, PALETTE_PATH } from './paletteApi';
import type { PaletteElement } from './paletteList';
import { hanTexts, latinOnlyTexts } from '../../test/screenText';

let h: PaletteHarness;

const SEVEN = ['#111111', '#222222', '#333333', '#444444', '#555555', '#666666', '#777777'];
const FOUR = ['#0052D9', '#E34D59', '#ED7B2F', '#00A870'];

/** Palettes of one filter value, named after it so the grid shows which reply it holds. */
function collection(tag: string, n: number): PaletteElement[] {
  return Array.from({ length: n }, (_, i) => ({
    name: `${tag}-${i + 1}`,
    name_en: `${tag} english ${i + 1}`,
    palette: i % 2 === 0 ? SEVEN : FOUR,
  }));
}

const tagOf = (body: unknown) => {
  const color = (body as { color?: string }).color;
  return color === undefined ? 'all' : `c${color}`;
};

beforeEach(() => {
  h = installPaletteEnvironment();
  h.answer(PALETTE_PATH, (req) => json({ result: collection(tagOf(req.body), tagOf(req.body) === 'all' ? 19 : 4) }));
});
afterEach(() => {
  cleanup();
  uninstallPaletteEnvironment();
});

const cells = () =>
  [...document.querySelectorAll('[data-page="Palettes"] [data-name]')].map((c) => c.getAttribute('data-name'));
const bodies = () => h.to(PALETTE_PATH).map((r) => r.body);
const filterButton = (i: number) => document.querySelector(`[data-filter-index="${i}"]`) as HTMLElement;
const overlay = () => document.querySelector('[data-state="loading"]');
const searchBox = () => document.querySelector('input[role="combobox"]') as HTMLInputElement;
/** Page numbers the pager shows. */
const pager = () =>
  [...document.querySelectorAll('[data-page="Palettes"] nav button')]
    .map((b) => b.textContent ?? '')
    .filter((text) => /^\d+$/.test(text))
    .map(Number);
const pageButton = (n: number) =>
  [...document.querySelectorAll('[data-page="Palettes"] nav button')].find(
    (b) => b.textContent === String(n),
  ) as HTMLElement;
const applyButtons = () =>
  [...document.querySelectorAll('[data-page="Palettes"] button')].filter(
    (b) => b.textContent === '应用',
  ) as HTMLElement[];

/** Waits until `check` stops throwing. */
const until = (check: () => void) => waitFor(check, { timeout: 3000 });

async function click(el: Element): Promise<void> {
  fireEvent.click(el);
  await settle(20);
}

async function type(text: string): Promise<void> {
  fireEvent.change(searchBox(), { target: { value: text } });
  await settle();
}

// The page renders MUI in jsdom: slow on a busy machine, so each test gets more time.
describe('palette browser', { timeout: 20000 }, () => {
  it('opens sized and centred, greets the add-in, and lists the first page of the whole collection', async () => {
    await mountPalettePage('/0');
    expect(h.fake.window).toMatchObject({ width: 510, height: 700, centered: 1 });
    expect(FakeWebSocket.last().sent[0]).toBe(PAGE_GREETING);
    const [first] = h.to(PALETTE_PATH);
    expect(first?.method).toBe('POST');
    expect(first?.body).toEqual({});
    expect(first?.headers['Content-Type']).toBe('application/json');
    expect(first?.headers).not.toHaveProperty('Authorization');
    expect(first?.headers).not.toHaveProperty('Accept-Language');
    expect(cells()).toEqual(collection('all', 9).map((p) => p.name));
    expect(pager()).toEqual([1, 2, 3]);
  });

  it('takes the request started with the route switch as its first, once: it does not ask again, and a later visit asks itself', async () => {
    fetchPalettesAhead();
    await until(() => expect(bodies()).toEqual([{}]));
    const view = await mountPalettePage('/0');
    await until(() => expect(cells()).toEqual(collection('all', 9).map((p) => p.name)));
    await settle();
    expect(bodies()).toEqual([{}]);
    view.unmount();
    await mountPalettePage('/0');
    await until(() => expect(bodies()).toEqual([{}, {}]));
    // A switch whose page was quicker to ask: no second request.
    fetchPalettesAhead();
    await settle();
    expect(bodies()).toEqual([{}, {}]);
  });

  it('sends the filter index as `color`, and a click on the chosen colour clears the filter', async () => {
    await mountPalettePage('/0');
    for (const i of [0, 1, 2, 3, 4]) {
      await click(filterButton(i));
      await until(() => expect(cells()).toEqual(collection(`c${i}`, 4).map((p) => p.name)));
      expect(bodies().at(-1)).toEqual({ color: String(i) });
      expect(filterButton(i).getAttribute('aria-pressed')).toBe('true');
    }
    await click(filterButton(4));
    await until(() => expect(bodies().at(-1)).toEqual({}));
    expect(document.querySelector('[aria-pressed="true"]')).toBeNull();
  });

  it('shows a held reply at once and asks again in the background, without the overlay', async () => {
    await mountPalettePage('/0');
    await click(filterButton(3));
    await until(() => expect(cells()).toEqual(collection('c3', 4).map((p) => p.name)));
    let release: (() => void) | null = null;
    h.answer(PALETTE_PATH, async (req) => {
      await new Promise<void>((r) => (release = r));
      return json({ result: collection(`${tagOf(req.body)}-new`, 2) });
    });
    await click(filterButton(3));
    // The whole collection, from the cache, while its repeat is under way.
    expect(cells()).toEqual(collection('all', 9).map((p) => p.name));
    await until(() => expect(release).not.toBeNull());
    expect(overlay()).toBeNull();
    expect(bodies().at(-1)).toEqual({});
    await act(async () => release?.());
    await until(() => expect(cells()).toEqual(['all-new-1', 'all-new-2']));
  });

  it('covers the page while the first request of a filter value is under way', async () => {
    let release: (() => void) | null = null;
    h.answer(PALETTE_PATH, async () => {
      await new Promise<void>((r) => (release = r));
      return json({ result: collection('late', 3) });
    });
    await mountPalettePage('/0');
    await until(() => expect(release).not.toBeNull());
    expect(overlay()).not.toBeNull();
    expect(h.to(PALETTE_PATH)).toHaveLength(1);
    await act(async () => release?.());
    await until(() => expect(cells()).toEqual(['late-1', 'late-2', 'late-3']));
    expect(overlay()).toBeNull();
  });

  it('repeats a failed request after 1, 2 and 4 seconds, then drops the overlay without a notice', async () => {
    vi.useFakeTimers();
    const at: number[] = [];
    h.answer(PALETTE_PATH, () => {
      at.push(Date.now());
      return json({ message: 'down' }, 502);
    });
    await mountPalettePage('/0');
    await act(async () => vi.waitFor(() => expect(at).toHaveLength(1)));
    expect(overlay()).not.toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(3000));
    expect(at).toHaveLength(3);
    expect(overlay()).not.toBeNull();
    await act(async () => vi.advanceTimersByTimeAsync(15000));
    expect(at).toHaveLength(4);
    const gaps = at.slice(1).map((t, i) => t - (at[i] as number));
    gaps.forEach((gap, i) => expect(gap).toBeGreaterThanOrEqual([1000, 2000, 4000][i] as number));
    gaps.forEach((gap, i) => expect(gap).toBeLessThan(([1000, 2000, 4000][i] as number) + 200));
    vi.useRealTimers();
    await until(() => expect(overlay()).toBeNull());
    expect(cells()).toEqual([]);
    expect(notices()).toEqual([]);
    // The grid offers a retry.
    h.answer(PALETTE_PATH, () => json({ result: collection('again', 1) }));
    await click(screen.getByText('重试'));
    await until(() => expect(cells()).toEqual(['again-1']));
  });

  it('counts a reply without a `result` list as empty', async () => {
    h.answer(PALETTE_PATH, () => json({ message: 'nothing' }));
    await mountPalettePage('/0');
    expect(cells()).toEqual([]);
    expect(document.querySelector('[data-state="empty"]')).not.toBeNull();
  });

  it('asks again when the window regains focus', async () => {
    await mountPalettePage('/0');
    const before = h.to(PALETTE_PATH).length;
    await act(async () => {
      window.dispatchEvent(new Event('focus'));
    });
    await until(() => expect(h.to(PALETTE_PATH).length).toBe(before + 1));
  });

  it('applies a palette with its first six colours, and one of four with all four', async () => {
    await mountPalettePage('/0');
    const apply = applyButtons();
    await click(apply[0] as HTMLElement);
    await click(apply[1] as HTMLElement);
    expect(addinMessages()).toEqual(['00' + SEVEN.slice(0, 6).join(','), '00' + FOUR.join(',')]);
    const [seven, four] = [...document.querySelectorAll('[data-palette]')];
    expect(seven?.querySelectorAll('[data-color]')).toHaveLength(5);
    expect(four?.querySelectorAll('[data-color]')).toHaveLength(4);
  });

  it('queues an insertion made while the add-in is away and sends it when the link is back', async () => {
    await mountPalettePage('/0');
    act(() => FakeWebSocket.last().drop());
    await click(applyButtons()[1] as HTMLElement);
    expect(addinMessages()).toEqual([]);
    await act(async () => vi.waitFor(() => expect(FakeWebSocket.instances.length).toBe(2), { timeout: 6000 }));
    act(() => FakeWebSocket.last().open());
    expect(addinMessages()).toEqual(['00' + FOUR.join(',')]);
  }, 10000);

  it('cuts long names to seven characters and shows the whole name on hover', async () => {
    h.answer(PALETTE_PATH, () =>
      json({
        result: [
          { name: 'Seven77', name_en: '', palette: FOUR },
          { name: 'Eight888', name_en: '', palette: FOUR },
        ],
      }),
    );
    await mountPalettePage('/0');
    const shown = [...document.querySelectorAll('[data-cell-name]')].map((n) => n.textContent);
    // Whole names; the cell's width cuts them (an ellipsis in CSS), never a count of characters.
    expect(shown).toEqual(['Seven77', 'Eight888']);
    const style = getComputedStyle(screen.getByText('Eight888'));
    expect([style.overflow, style.textOverflow, style.whiteSpace]).toEqual(['hidden', 'ellipsis', 'nowrap']);
    fireEvent.mouseOver(screen.getByText('Eight888'));
    expect(await screen.findByRole('tooltip')).toHaveProperty('textContent', 'Eight888');
  });

  it('searches names, pages the result, and keeps the text when the filter changes', async () => {
    await mountPalettePage('/0');
    await click(pageButton(2));
    expect(cells()).toEqual(
      collection('all', 18)
        .slice(9)
        .map((p) => p.name),
    );
    // The English name is searched too.
    await type('english 7');
    expect(cells()).toEqual(['all-7', 'all-17']);
    expect(pager()).toEqual([1]);
    await type('all-1');
    // all-1 and all-10 ... all-19 start with the text: 11 records, page 1 of 2.
    expect(cells()).toEqual(['all-1', 'all-10', 'all-11', 'all-12', 'all-13', 'all-14', 'all-15', 'all-16', 'all-17']);
    expect(pager()).toEqual([1, 2]);
    await type('nothing like it');
    expect(cells()).toEqual([]);
    expect(pager()).toEqual([1, 2]);

    await click(filterButton(2));
    await until(() => expect(cells()).toEqual(collection('c2', 4).map((p) => p.name)));
    expect(searchBox().value).toBe('nothing like it');
    await type('c2-3');
    expect(cells()).toEqual(['c2-3']);
  });

  it('puts a picked suggestion into the search and ignores the box emptying itself on leaving', async () => {
    await mountPalettePage('/0');
    await type('all-19');
    fireEvent.keyDown(searchBox(), { key: 'ArrowDown' });
    const option = await screen.findByRole('option', { name: 'all-19' });
    await click(option);
    expect(searchBox().value).toBe('all-19');
    expect(cells()).toEqual(['all-19']);
    fireEvent.blur(searchBox());
    await settle();
    expect(cells()).toEqual(['all-19']);
    // The user's own clearing shows everything again.
    await type('');
    expect(cells()).toHaveLength(9);
  });

  it('copies a colour on a click with the "Copied!" notice, and tells its contrast on hover', async () => {
    await mountPalettePage('/0');
    const drop = document.querySelector('[data-color="#0052D9"]') as HTMLElement;
    await click(drop);
    expect(h.fake.clipboard).toBe('#0052D9');
    expect(notices('success')).toEqual(['已复制颜色代码！']);
    fireEvent.mouseOver(drop);
    const tip = await screen.findByRole('tooltip');
    expect(tip.textContent).toContain('#0052D9');
    expect(tip.textContent).toContain('与白色的对比度 6.54:1');
    expect(tip.textContent).toContain('与黑色的对比度 3.20:1');
  });

  describe('colour vision', () => {
    const RED_GREEN = ['#d62728', '#2ca02c', '#1f77b4'];
    const OKABE_ITO = ['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2', '#D55E00'];
    const GREYS = ['#111111', '#555555', '#999999', '#dddddd'];
    const mixed: PaletteElement[] = Array.from({ length: 12 }, (_, i) => {
      const kind = i % 3;
      return {
        name: `${['rg', 'safe', 'grey'][kind]}-${i}`,
        name_en: '',
        palette: [RED_GREEN, OKABE_ITO, GREYS][kind] as string[],
      };
    });
    const badge = (name: string) => document.querySelector(`[data-name="${name}"] [data-vision]`) as HTMLElement | null;

    beforeEach(() => h.answer(PALETTE_PATH, () => json({ result: mixed })));
    afterEach(async () => {
      await i18n.changeLanguage('zh');
    });

    it('marks each card safe or names the kind that loses a pair, in words a screen reader reads', async () => {
      await mountPalettePage('/0');
      expect(badge('safe-1')?.getAttribute('data-vision')).toBe('safe');
      expect(badge('safe-1')?.textContent).toBe('色觉安全');
      expect(badge('safe-1')?.getAttribute('aria-label')).toBe(
        '色觉安全：红色盲、绿色盲和蓝色盲读者都能分辨每一对颜色。',
      );
      const warning = badge('rg-0') as HTMLElement;
      expect(warning.getAttribute('data-vision')).toBe('unsafe');
      expect(warning.getAttribute('data-failing')).toBe('deuteranopia');
      expect(warning.textContent).toBe('难辨：绿色盲');
      expect(warning.getAttribute('role')).toBe('img');
      expect(warning.getAttribute('aria-label')).toBe('色觉不安全。 绿色盲读者难以分辨 #d62728 和 #2ca02c。');
      // Greys are told apart by lightness whatever the colour vision.
      expect(badge('grey-2')?.getAttribute('data-vision')).toBe('safe');
    });

    it('says it again in the other language when the language changes, and back', async () => {
      await mountPalettePage('/0');
      const words = () => [badge('rg-0')?.textContent, badge('rg-0')?.getAttribute('aria-label')];
      expect(words()).toEqual(['难辨：绿色盲', '色觉不安全。 绿色盲读者难以分辨 #d62728 和 #2ca02c。']);
      await act(() => i18n.changeLanguage('en'));
      expect(words()).toEqual([
        'Hard for: Deutan',
        'Not colour-vision safe. With Deuteranopia, #d62728 and #2ca02c look alike.',
      ]);
      await act(() => i18n.changeLanguage('zh'));
      expect(words()).toEqual(['难辨：绿色盲', '色觉不安全。 绿色盲读者难以分辨 #d62728 和 #2ca02c。']);
    });

    it('shows on hover the palette as each kind of colour vision sees it', async () => {
      await mountPalettePage('/0');
      fireEvent.mouseOver(badge('rg-0') as HTMLElement);
      const tip = await screen.findByRole('tooltip');
      const rows = [...tip.querySelectorAll('[data-seen]')].map((row) => [
        row.getAttribute('data-seen'),
        [...row.querySelectorAll('[data-colour]')].map((c) => c.getAttribute('data-colour')),
      ]);
      expect(rows).toEqual([
        ['typical', RED_GREEN],
        ...(['protanopia', 'deuteranopia', 'tritanopia'] as const).map((kind) => [
          kind,
          RED_GREEN.map((c) => simulate(c, kind)),
        ]),
      ]);
      expect(tip.textContent).toContain('绿色盲读者难以分辨 #d62728 和 #2ca02c。');
    });

    it('narrows the loaded list to safe palettes without asking the service again', async () => {
      await mountPalettePage('/0');
      expect(pager()).toEqual([1, 2]);
      const asked = bodies();
      const toggle = document.querySelector('[data-filter-vision]') as HTMLElement;
      expect(toggle.textContent).toBe('色觉安全');
      await click(pageButton(2));
      await click(toggle);
      expect(toggle.getAttribute('aria-pressed')).toBe('true');
      expect(cells()).toEqual(
        mixed
          .filter((p) => !p.name.startsWith('rg'))
          .map((p) => p.name)
          .slice(0, 8),
      );
      expect(pager()).toEqual([1]);
      expect(bodies()).toEqual(asked);
      // The search still applies on top, and the next reply is narrowed too.
      await type('grey');
      expect(cells()).toEqual(['grey-2', 'grey-5', 'grey-8', 'grey-11']);
      await click(filterButton(1));
      await until(() => expect(bodies().at(-1)).toEqual({ color: '1' }));
      await until(() => expect(cells()).toHaveLength(8));
      expect(cells().some((name) => name?.startsWith('rg'))).toBe(false);
      await click(toggle);
      expect(cells()).toHaveLength(9);
      expect(pager()).toEqual([1, 2]);
    });

    it('shows the English name in English where the service has one', async () => {
      h.answer(PALETTE_PATH, () =>
        json({
          result: [
            { name: '深海', name_en: 'Deep Sea Blues', palette: OKABE_ITO },
            { name: '晨曦', name_en: '', palette: OKABE_ITO },
          ],
        }),
      );
      await i18n.changeLanguage('en');
      await mountPalettePage('/0');
      const shown = [...document.querySelectorAll('[data-cell-name]')].map((n) => n.textContent);
      expect(shown).toEqual(['Deep Sea Blues', '晨曦']);
      expect(badge('深海')?.textContent).toBe('Colour-vision safe');
      fireEvent.mouseOver(screen.getByText('Deep Sea Blues'));
      expect(await screen.findByRole('tooltip')).toHaveProperty('textContent', 'Deep Sea Blues');
    });
  });
});

describe('data scales and whole-palette export', () => {
  const VIRIDIS_6 = ['#440154', '#414487', '#2a788e', '#22a884', '#7ad151', '#fde725'];
  const scaleColours = (id: string) =>
    [...document.querySelectorAll(`[data-scale="${id}"] [data-color]`)].map((el) => el.getAttribute('data-color'));
  const steps = () => document.querySelector('#scale-steps input[type="range"]') as HTMLInputElement;

  async function openScales(): Promise<void> {
    await mountPalettePage('/0');
    fireEvent.click(document.getElementById('palettes-tab-scales')!);
    await until(() => expect(document.querySelector('[data-view="scales"]')).not.toBeNull());
  }

  async function menuAction(within: Element, action: string): Promise<void> {
    fireEvent.click(within.querySelector('[data-palette-more]')!);
    const item = await screen.findByRole('menuitem', { name: (_n, el) => el.getAttribute('data-action') === action });
    fireEvent.click(item);
    await settle();
  }

  it('shows viridis at six steps with its badge and applies it with the "00" message', async () => {
    await openScales();
    expect(scaleColours('viridis')).toEqual(VIRIDIS_6);
    expect(document.querySelector('[data-scale="viridis"] [data-vision]')).not.toBeNull();
    fireEvent.click(document.querySelector('[data-scale="viridis"] [data-apply]')!);
    expect(addinMessages()).toEqual(['00' + VIRIDIS_6.join(',')]);
  });

  it.each([
    [3, 3],
    [9, 6],
  ])('at %i steps shows them all and sends %i colours, the scale drawn to fit a theme', async (n, sent) => {
    await openScales();
    fireEvent.change(steps(), { target: { value: String(n) } });
    const shown = scaleColours('magma');
    expect(shown).toHaveLength(n);
    fireEvent.click(document.querySelector('[data-scale="magma"] [data-apply]')!);
    const [message] = addinMessages();
    const colours = message!.slice(2).split(',');
    expect(colours).toHaveLength(sent);
    // The ends of the scale are kept: it is drawn again, not cut.
    expect([colours[0], colours.at(-1)]).toEqual([shown[0], shown.at(-1)]);
  });

  it('copies a whole scale as hex codes and saves it as .gpl and as CSS through the save dialog', async () => {
    await openScales();
    const row = document.querySelector('[data-scale="viridis"]')!;
    await menuAction(row, 'copy');
    await until(() => expect(h.fake.clipboard).toBe(VIRIDIS_6.join(', ')));

    h.fake.handle('dialog.save', () => '/out/viridis.gpl');
    await menuAction(row, 'gpl');
    await until(() => expect(h.fake.files.has('/out/viridis.gpl')).toBe(true));
    expect(h.fake.callsTo('dialog.save')).toEqual([
      { title: '保存配色', defaultPath: 'viridis-6.gpl', filters: [{ name: 'GIMP 调色板', extensions: ['gpl'] }] },
    ]);
    const gpl = new TextDecoder().decode(h.fake.files.get('/out/viridis.gpl'));
    expect(gpl.split('\n').slice(0, 5)).toEqual([
      'GIMP Palette',
      'Name: Viridis (6)',
      'Columns: 6',
      '#',
      ' 68   1  84\t#440154',
    ]);
    await until(() => expect(notices('success')).toContain('配色已保存在: /out/viridis.gpl'));

    h.fake.handle('dialog.save', () => '/out/viridis.css');
    await menuAction(row, 'css');
    await until(() => expect(h.fake.files.has('/out/viridis.css')).toBe(true));
    expect(new TextDecoder().decode(h.fake.files.get('/out/viridis.css'))).toContain('--viridis-6-1: #440154;');
  });

  it('copies a whole service palette, all its colours and not only the five drawn', async () => {
    await mountPalettePage('/0');
    await until(() => expect(cells()).toHaveLength(9));
    const cell = document.querySelector('[data-name="all-1"]')!;
    await menuAction(cell, 'copy');
    await until(() => expect(h.fake.clipboard).toBe(SEVEN.join(', ')));
  });

  it('writes nothing when the save dialog is cancelled', async () => {
    await openScales();
    await menuAction(document.querySelector('[data-scale="rdbu"]')!, 'css');
    expect(h.fake.callsTo('dialog.save')).toHaveLength(1);
    expect(h.fake.callsTo('fs.writeTextFile')).toEqual([]);
  });

  it('in Chinese shows no English of its own in either view, the pager and the search box included', async () => {
    await mountPalettePage('/0');
    await until(() => expect(cells()).toHaveLength(9));
    fireEvent.focus(searchBox());
    fireEvent.change(searchBox(), { target: { value: 'all' } });
    await until(() => expect(document.querySelector('[aria-label="清除"]')).not.toBeNull());
    // The service's palette names aside (this fixture's are Latin).
    const names = collection('all', 19).map((p) => p.name);
    expect(latinOnlyTexts(names)).toEqual([]);
    expect(document.querySelector('[data-page="Palettes"] nav')?.getAttribute('aria-label')).toBe('页码');
    fireEvent.click(document.getElementById('palettes-tab-scales')!);
    await until(() => expect(document.querySelector('[data-view="scales"]')).not.toBeNull());
    expect(latinOnlyTexts(['Viridis', 'Cividis', 'Magma'])).toEqual([]);
  });

  describe('in English', () => {
    afterEach(async () => {
      await act(() => i18n.changeLanguage('zh'));
    });

    it('shows no Chinese in either view', async () => {
      await act(() => i18n.changeLanguage('en'));
      await mountPalettePage('/0');
      await until(() => expect(cells()).toHaveLength(9));
      expect(hanTexts()).toEqual([]);
      fireEvent.click(document.getElementById('palettes-tab-scales')!);
      await until(() => expect(document.querySelector('[data-view="scales"]')).not.toBeNull());
      expect(hanTexts()).toEqual([]);
    });
  });
});
