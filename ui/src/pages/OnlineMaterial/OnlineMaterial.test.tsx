import { act, cleanup, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HttpResponse } from '../../host';
import i18n from '../../i18n';
import { defaultStore } from '../../stores';
import {
  addinMessages,
  fromAddin,
  installMaterialEnvironment,
  json,
  listingReply,
  material,
  MATERIAL_BASE,
  mountMaterialPage,
  settle,
  uninstallMaterialEnvironment,
  type MaterialHarness,
} from '../../test/materialHarness';
import { FIRST_PAGE_RACE_MS, FIRST_PAGE_TRIES } from './materialApi';

let h: MaterialHarness;

beforeEach(() => {
  h = installMaterialEnvironment();
});
afterEach(() => {
  cleanup();
  uninstallMaterialEnvironment();
});

const listings = () => h.paths('/released_mtls/').map((p) => p.replace('GET /released_mtls/?', ''));
const cards = () => [...document.querySelectorAll<HTMLElement>('[data-material-id]')];
const cardIds = () => cards().map((c) => Number(c.dataset.materialId));
const card = (id: number) => document.querySelector<HTMLElement>(`[data-material-id="${id}"]`)!;
const busy = () => screen.getByTestId('busy-overlay').getAttribute('data-open');
const searchInput = () => screen.getByTestId('search-input') as HTMLInputElement;

async function searchFor(text: string): Promise<void> {
  fireEvent.change(searchInput(), { target: { value: text } });
  fireEvent.keyDown(searchInput(), { key: 'Enter' });
  await settle();
}

async function clickCategory(code: string): Promise<void> {
  fireEvent.click(document.querySelector(`[data-category="${code}"]`)!);
  await settle();
}

describe('online material browser', { timeout: 20000 }, () => {
  it('opens on subjects=LIFE with the category tree, without a token, and shows the cards', async () => {
    await mountMaterialPage(h, '/online_material');
    expect(listings()).toEqual(['subjects=LIFE']);
    const listing = h.requests.find((r) => r.path.startsWith('/released_mtls/'))!;
    expect(listing.headers).toEqual({ 'Content-Type': 'application/json', 'Accept-Language': 'zh' });
    expect(h.paths('/get_categories')).toEqual(['GET /get_categories?parent=life']);
    expect(cardIds()).toEqual([1, 2]);
    // Top-level nodes with their whole labels (the box cuts them when they do not fit).
    expect(document.querySelector('[data-category="L_CT"]')?.textContent).toBe('Cells and Tissues');
    expect(h.fake.window).toMatchObject({ width: 861, height: 465, alwaysOnTop: true });
    // Not signed in: no favourites request.
    expect(h.paths('/fav_mtls')).toEqual([]);
  });

  it('shows every name whole under its card and in its bar, cut only by the room there is', async () => {
    const names = ['Figure 1 overview', 'Figure 2 overview', '细胞与组织中的蛋白质', ''];
    h.on(
      'GET',
      (p) => p.startsWith('/released_mtls/'),
      () => listingReply(names.map((name, i) => material(i + 1, { name }))),
    );
    await mountMaterialPage(h, '/online_material');
    const shown = names.map((name) => name || '未知');
    // The caption sits under the card's box, beside it in the card's cell.
    const caption = (c: HTMLElement) => within(c.parentElement!).getByTestId('card-caption');
    const texts = (testId: string) => cards().map((c) => within(c).getByTestId(testId).textContent);
    expect(cards().map((c) => caption(c).textContent)).toEqual(shown);
    cards().forEach((c) => fireEvent.mouseEnter(c));
    expect(texts('card-name')).toEqual(shown);
    // The whole name is the accessible name of the card's details button and of its name.
    expect(cards().map((c) => caption(c).getAttribute('aria-label'))).toEqual(shown);
    expect(cards().map((c) => c.querySelector('button')?.getAttribute('aria-label'))).toEqual(shown);
    for (const c of cards()) {
      const style = getComputedStyle(caption(c));
      expect([style.overflow, style.textOverflow, style.whiteSpace]).toEqual(['hidden', 'ellipsis', 'nowrap']);
    }
  });

  it('fetches the previews of the first screen ahead of the rest', async () => {
    h.on(
      'GET',
      (p) => p.startsWith('/released_mtls/'),
      () => listingReply(Array.from({ length: 20 }, (_, i) => material(i + 1))),
    );
    await mountMaterialPage(h, '/online_material');
    const previews = cards().map((c) => c.querySelector('img')!);
    expect(previews).toHaveLength(20);
    // Before the grid is measured the first screen is three rows of five.
    const looks = previews.map((img) => [img.getAttribute('fetchpriority'), img.getAttribute('loading')]);
    expect(looks.slice(0, 15)).toEqual(Array(15).fill(['high', null]));
    // None deferred: a deferred preview that never loaded would keep the left page alive.
    expect(looks.slice(15)).toEqual(Array(5).fill(['low', null]));
    expect(previews.every((img) => img.getAttribute('decoding') === 'async')).toBe(true);
  });

  it('follows a category message of the add-in once per digit', async () => {
    await mountMaterialPage(h, '/online_material');
    fromAddin('0catalog');
    await settle();
    fromAddin('0catalog');
    fromAddin('8catalog');
    fromAddin('xcatalog');
    await settle();
    expect(listings()).toEqual(['subjects=LIFE', 'subjects=LIFE&categories=L_CT']);
    expect(document.querySelector('[data-category="L_CT"]')?.className).toContain('Mui-selected');
    // Expanded: its sub-category shows.
    expect(document.querySelector('[data-category="L_CT_C"]')).not.toBeNull();
  });

  it.each([
    // clicks, listings after the first
    [['L_P'], ['subjects=LIFE&categories=L_P']],
    [
      ['L_P', 'L_P'],
      ['subjects=LIFE&categories=L_P', 'subjects=LIFE'],
    ],
    [
      ['L_CT', 'L_CT_C', 'L_CT_C_N'],
      ['subjects=LIFE&categories=L_CT', 'subjects=LIFE&categories=L_CT_C', 'subjects=LIFE&categories=L_CT_C_N'],
    ],
    [
      ['L_CT', 'L_CT_C', 'L_CT_C'],
      ['subjects=LIFE&categories=L_CT', 'subjects=LIFE&categories=L_CT_C', 'subjects=LIFE&categories=L_CT'],
    ],
  ])('chooses categories in the tree: %j', async (clicks, expected) => {
    await mountMaterialPage(h, '/online_material');
    for (const code of clicks) await clickCategory(code);
    expect(listings().slice(1)).toEqual(expected);
  });

  it('searches without the filter, keeps the history, and pages on from the search result', async () => {
    const next = `${MATERIAL_BASE}/released_mtls/?q=cell&page=2`;
    h.on(
      'GET',
      (p) => p === '/released_mtls/?q=cell',
      () => listingReply([material(7)], next),
    );
    h.on(
      'GET',
      (p) => p === '/released_mtls/?q=cell&page=2',
      () => listingReply([material(8)], null),
    );
    await mountMaterialPage(h, '/online_material');
    await clickCategory('L_P');
    await searchFor('cell');
    expect(cardIds()).toEqual([7]);
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    expect(cardIds()).toEqual([7, 8]);
    // The last page: scrolling asks for nothing more.
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    await searchFor('');
    expect(listings()).toEqual(['subjects=LIFE', 'subjects=LIFE&categories=L_P', 'q=cell', 'q=cell&page=2', 'q=']);
    expect(JSON.parse(window.localStorage.getItem('searchHistory')!)).toEqual(['cell']);
  });

  it('drops records it cannot show and a next address outside the service', async () => {
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => listingReply([material(1), { name: 'no id' } as never, material(2)], 'http://elsewhere.test/steal?page=2'),
    );
    await mountMaterialPage(h, '/online_material');
    expect(cardIds()).toEqual([1, 2]);
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    expect(h.requests.some((r) => r.url.includes('elsewhere'))).toBe(false);
  });

  it('shows an error with a retry when the listing cannot be read', async () => {
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => json({ code: 0, data: 'not enciphered' }),
    );
    await mountMaterialPage(h, '/online_material');
    expect(document.querySelector('[data-state="error"]')).not.toBeNull();
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => listingReply([material(3)]),
    );
    fireEvent.click(screen.getByRole('button', { name: '重试' }));
    await settle();
    expect(cardIds()).toEqual([3]);
  });

  it('inserts a material: busy, profile, "07" with the size, count, then the answer clears the overlay', async () => {
    await mountMaterialPage(h, '/online_material', 'tok-1');
    fireEvent.mouseEnter(card(1));
    fireEvent.click(within(card(1)).getByTestId('insert-button'));
    expect(busy()).toBe('true');
    await settle();
    expect(addinMessages()).toEqual([`07${MATERIAL_BASE}/media/1/file.svg?width=256&height=128`]);
    expect(h.paths()).toContain('POST /increment_download_count?id=1');
    expect(h.requests.filter((r) => r.path === '/profiles/').length).toBeGreaterThanOrEqual(2);
    // The insert icon does not open the popover.
    expect(screen.queryByTestId('material-popover')).toBeNull();

    act(() => h.fake.fire('select_slide', 'Please select a slide to continue the download'));
    // The answer itself clears the overlay; the notice is still up.
    expect(busy()).toBe('false');
    act(() => h.fake.fire('wait_previous_download', 'Previous download not finished yet, please wait a second.'));
    expect(screen.getByRole('alert').textContent).toBe('请先选择一页幻灯片。');
    // A click elsewhere closes the notice (once its listener is armed).
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    fireEvent.click(document.body);
    await settle();

    act(() => h.fake.fire('confirm_download', 'The material is successfully inserted into powerpoint'));
    expect(screen.getByRole('alert').textContent).toBe('素材已插入幻灯片。');
  });

  // Each event on a freshly mounted page, so no earlier flag decides the kind.
  it.each([
    ['confirm_download', 'Success', '素材已插入幻灯片。'],
    ['select_slide', 'Warning', '请先选择一页幻灯片。'],
    ['wait_previous_download', 'Warning', '上一个素材还在下载，请稍候。'],
  ])('"%s" on its own opens a %s notice', async (event, kind, text) => {
    await mountMaterialPage(h, '/online_material', 'tok-1');
    act(() => h.fake.fire(event, ''));
    const notice = screen.getByRole('alert');
    expect(notice.textContent).toBe(text);
    expect(notice.className).toContain(`MuiAlert-color${kind}`);
    expect(notice.className).not.toContain(`MuiAlert-color${kind === 'Success' ? 'Warning' : 'Success'}`);
  });

  it('closes the outcome notice on time while the window has no focus', async () => {
    await mountMaterialPage(h, '/online_material', 'tok-1');
    act(() => h.fake.fire('confirm_download', ''));
    expect(screen.getByRole('alert').style.opacity).not.toBe('0');
    act(() => void window.dispatchEvent(new Event('blur')));
    await act(() => new Promise((resolve) => setTimeout(resolve, 2600)));
    // Closed: it fades out (jsdom never ends the fade, so it stays in the document).
    expect(screen.getByRole('alert').style.opacity).toBe('0');
  });

  it('sends nothing when the profile cannot be refreshed', async () => {
    h.on(
      'GET',
      (p) => p === '/profiles/',
      () => ({ status: 200, headers: {}, body: '' }),
    );
    await mountMaterialPage(h, '/online_material');
    fireEvent.click(within(card(2)).getByTestId('insert-button'));
    await settle();
    expect(addinMessages()).toEqual([]);
    expect(busy()).toBe('false');
  });

  it('marks and unmarks favourites, lists them in the favourites view and searches there', async () => {
    const favs: { id: number; fav_mtl: ReturnType<typeof material> }[] = [];
    h.on(
      'GET',
      (p) => p.startsWith('/fav_mtls'),
      () => json({ code: 0, data: favs }),
    );
    h.on(
      'POST',
      (p) => p === '/fav_mtls/',
      (r) => {
        favs.push({ id: 90, fav_mtl: material((r.body as { fav_mtl: number }).fav_mtl) });
        return json({ code: 0, data: favs[0] }, 201);
      },
    );
    h.on(
      'DELETE',
      (p) => p === '/fav_mtls/90/',
      () => {
        favs.length = 0;
        return { status: 204, headers: {}, body: '' };
      },
    );
    await mountMaterialPage(h, '/online_material', 'tok-1');
    const heart = () => within(card(2)).getByTestId('favourite-toggle');
    expect(heart().getAttribute('aria-label')).toBe('收藏');
    fireEvent.click(heart());
    await settle();
    expect(heart().getAttribute('aria-label')).toBe('取消收藏');
    expect(screen.queryByTestId('material-popover')).toBeNull();

    fireEvent.click(screen.getAllByTestId('favourites-button')[0]!);
    await settle();
    expect(cardIds()).toEqual([2]);
    await searchFor('neuron');
    expect(h.paths('/fav_mtls/?q')).toEqual(['GET /fav_mtls/?q=neuron']);

    fireEvent.click(heart());
    await settle();
    expect(h.paths()).toContain('DELETE /fav_mtls/90/');
    expect(cardIds()).toEqual([]);
    expect(document.querySelector('[data-state="empty"]')?.textContent).toContain('您还没有任何收藏');
    // A category choice leaves the favourites view.
    await clickCategory('L_P');
    expect(document.querySelector('[data-page="OnlineMaterial"]')?.getAttribute('data-view')).toBe('listing');
  });

  it('keeps every heart right while the favourites view shows a search, and posts no duplicate', async () => {
    const favs = [
      { id: 91, fav_mtl: material(1) },
      { id: 92, fav_mtl: material(2) },
    ];
    h.on(
      'GET',
      (p) => p === '/fav_mtls',
      () => json({ code: 0, data: favs }),
    );
    h.on(
      'GET',
      (p) => p.startsWith('/fav_mtls/?q='),
      () => json({ code: 0, data: [favs[0]] }),
    );
    await mountMaterialPage(h, '/online_material', 'tok-1');
    fireEvent.click(screen.getAllByTestId('favourites-button')[0]!);
    await settle();
    await searchFor('Material 1');
    expect(cardIds()).toEqual([1]);
    // Back to the listing: material 2 is still a favourite.
    await clickCategory('L_P');
    const heart = within(card(2)).getByTestId('favourite-toggle');
    expect(heart.getAttribute('aria-label')).toBe('取消收藏');
    fireEvent.click(heart);
    await settle();
    expect(h.paths().filter((p) => p.startsWith('POST /fav_mtls'))).toEqual([]);
    expect(h.paths()).toContain('DELETE /fav_mtls/92/');
  });

  it('drops a favourites reply asked for by the previous account after the sign-out', async () => {
    let release: (r: HttpResponse) => void = () => undefined;
    h.on(
      'GET',
      (p) => p === '/fav_mtls',
      () => new Promise<HttpResponse>((resolve) => (release = resolve)),
    );
    await mountMaterialPage(h, '/online_material', 'tok-1');
    act(() => defaultStore.SetToken(''));
    await settle();
    release(json({ code: 0, data: [{ id: 91, fav_mtl: material(1) }] }));
    await settle();
    expect(within(card(1)).getByTestId('favourite-toggle').getAttribute('aria-label')).toBe('收藏');
  });

  it('pages past page 2 by the address each reply gives, showing the cards of all three pages', async () => {
    const page2 = `${MATERIAL_BASE}/released_mtls/?subjects=LIFE&cursor=b2`;
    const page3 = `${MATERIAL_BASE}/released_mtls/?subjects=LIFE&cursor=c3`;
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => listingReply([material(1), material(2)], page2),
    );
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE&cursor=b2',
      () => listingReply([material(3)], page3),
    );
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE&cursor=c3',
      () => listingReply([material(4)], null),
    );
    await mountMaterialPage(h, '/online_material');
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    fireEvent.scroll(screen.getByTestId('material-grid'));
    await settle();
    expect(listings()).toEqual(['subjects=LIFE', 'subjects=LIFE&cursor=b2', 'subjects=LIFE&cursor=c3']);
    expect(cardIds()).toEqual([1, 2, 3, 4]);
  });

  describe('replies that come late, fail or arrive out of order', () => {
    /** Replies to `path` held until the test gives them, in any order. */
    function hold(path: string) {
      const waiting: ((reply: HttpResponse) => void)[] = [];
      h.on(
        'GET',
        (p) => p === path,
        () => new Promise<HttpResponse>((resolve) => waiting.push(resolve)),
      );
      return {
        asked: () => waiting.length,
        give: async (index: number, reply: HttpResponse) => {
          waiting[index]!(reply);
          await settle();
        },
      };
    }
    const scroll = async () => {
      fireEvent.scroll(screen.getByTestId('material-grid'));
      await settle();
    };
    const errorShown = () => document.querySelector('[data-state="error"]') !== null;
    const PAGE2 = `${MATERIAL_BASE}/released_mtls/?subjects=LIFE&page=2`;

    it('asks for a next page once however often the grid scrolls while it loads, and not past the last', async () => {
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE',
        () => listingReply([material(1), material(2)], PAGE2),
      );
      const page2 = hold('/released_mtls/?subjects=LIFE&page=2');
      await mountMaterialPage(h, '/online_material');
      fireEvent.scroll(screen.getByTestId('material-grid'));
      fireEvent.scroll(screen.getByTestId('material-grid'));
      await scroll();
      expect(page2.asked()).toBe(1);
      await page2.give(0, listingReply([material(3)], null));
      expect(cardIds()).toEqual([1, 2, 3]);
      await scroll();
      expect(listings()).toEqual(['subjects=LIFE', 'subjects=LIFE&page=2']);
    });

    it('keeps the pages it has when the window comes back into view, asking for none again', async () => {
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE',
        () => listingReply([material(1)], PAGE2),
      );
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE&page=2',
        () => listingReply([material(2)], null),
      );
      await mountMaterialPage(h, '/online_material');
      await scroll();
      act(() => void document.dispatchEvent(new Event('visibilitychange', { bubbles: true })));
      await settle();
      expect(listings()).toEqual(['subjects=LIFE', 'subjects=LIFE&page=2']);
      expect(cardIds()).toEqual([1, 2]);
    });

    it('never shows the reply of an earlier search that comes after a later one', async () => {
      const cell = hold('/released_mtls/?q=cell');
      const virus = hold('/released_mtls/?q=virus');
      await mountMaterialPage(h, '/online_material');
      await searchFor('cell');
      await searchFor('virus');
      await virus.give(0, listingReply([material(20)]));
      await cell.give(0, listingReply([material(10), material(11)]));
      expect(cardIds()).toEqual([20]);
      expect(screen.getByTestId('material-grid').getAttribute('aria-busy')).toBe('false');
    });

    it('drops a next page of the old filter that comes after another category was chosen', async () => {
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE',
        () => listingReply([material(1)], PAGE2),
      );
      const page2 = hold('/released_mtls/?subjects=LIFE&page=2');
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE&categories=L_P',
        () => listingReply([material(30)]),
      );
      await mountMaterialPage(h, '/online_material');
      await scroll();
      await clickCategory('L_P');
      expect(cardIds()).toEqual([30]);
      await page2.give(0, listingReply([material(2)]));
      expect(cardIds()).toEqual([30]);
    });

    it('keeps the cards on a failed next page, waits for the retry button, then appends the page', async () => {
      h.on(
        'GET',
        (p) => p === '/released_mtls/?subjects=LIFE',
        () => listingReply([material(1)], PAGE2),
      );
      const page2 = hold('/released_mtls/?subjects=LIFE&page=2');
      await mountMaterialPage(h, '/online_material');
      await scroll();
      await page2.give(0, json({ code: 500, message: 'down' }, 500));
      expect(cardIds()).toEqual([1]);
      expect(errorShown()).toBe(true);
      // Scrolling on does not ask again by itself.
      await scroll();
      expect(page2.asked()).toBe(1);
      fireEvent.click(screen.getByRole('button', { name: '重试' }));
      await settle();
      expect(page2.asked()).toBe(2);
      await page2.give(1, listingReply([material(2)], null));
      expect(cardIds()).toEqual([1, 2]);
      expect(errorShown()).toBe(false);
    });

    it.each([
      ['its first page', 'q=cell'],
      ['a next page', 'q=cell&page=2'],
    ])('ignores a failure of %s of an earlier search that comes after a later one', async (_what, failing) => {
      h.on(
        'GET',
        (p) => p === '/released_mtls/?q=cell',
        () => listingReply([material(10)], `${MATERIAL_BASE}/released_mtls/?q=cell&page=2`),
      );
      const late = hold(`/released_mtls/?${failing}`);
      h.on(
        'GET',
        (p) => p === '/released_mtls/?q=virus',
        () => listingReply([material(20)], `${MATERIAL_BASE}/released_mtls/?q=virus&page=2`),
      );
      h.on(
        'GET',
        (p) => p === '/released_mtls/?q=virus&page=2',
        () => listingReply([material(21)], null),
      );
      await mountMaterialPage(h, '/online_material');
      await searchFor('cell');
      if (failing.endsWith('page=2')) await scroll();
      expect(late.asked()).toBe(1);
      await searchFor('virus');
      await late.give(0, json({ code: 500, message: 'down' }, 500));
      expect(cardIds()).toEqual([20]);
      expect(errorShown()).toBe(false);
      // The later search pages on.
      await scroll();
      expect(cardIds()).toEqual([20, 21]);
    });
  });

  it('asks again for the current filter only, aborting the late request, and shows the error after the last try', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const aborted: string[] = [];
    h.fake.handle('http.abort', ({ progressId }: { progressId: string }) => {
      aborted.push(progressId);
      return true;
    });
    // The service has gone slow: no listing ever answers.
    h.on(
      'GET',
      (p) => p.startsWith('/released_mtls/'),
      () => new Promise<HttpResponse>(() => undefined),
    );
    await mountMaterialPage(h, '/online_material');
    await act(() => vi.advanceTimersByTimeAsync(FIRST_PAGE_RACE_MS));
    // The user leaves the first filter while it is being asked again.
    await clickCategory('L_P');
    for (let i = 0; i < FIRST_PAGE_TRIES; i++) await act(() => vi.advanceTimersByTimeAsync(FIRST_PAGE_RACE_MS));
    await settle();
    expect(listings()).toEqual([
      'subjects=LIFE',
      'subjects=LIFE',
      ...Array<string>(FIRST_PAGE_TRIES).fill('subjects=LIFE&categories=L_P'),
    ]);
    const named = h.requests.filter((r) => r.path.startsWith('/released_mtls/')).map((r) => r.progressId);
    // Every request whose race was lost is aborted: the two for LIFE and all tries for L_P.
    expect(named.every((id) => id !== undefined)).toBe(true);
    expect([...aborted].sort()).toEqual([...named].sort());
    expect(document.querySelector('[data-state="error"]')).not.toBeNull();
  });

  it('opens the details popover over a card with origin, licence and tags from the third', async () => {
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => listingReply([material(5, { tags: ['a', 'b', 'c', 'd'], creator: undefined })]),
    );
    await mountMaterialPage(h, '/online_material');
    fireEvent.click(card(5));
    const popover = await screen.findByTestId('material-popover');
    expect(within(popover).getByTestId('popover-name').textContent).toBe('Material 5');
    expect(within(popover).getByTestId('popover-origin').textContent).toBe('Library');
    expect(
      within(popover)
        .getAllByTestId('tag-chip')
        .map((c) => c.textContent),
    ).toEqual(['c', 'd']);
    fireEvent.click(within(popover).getByTestId('licence-chip'));
    await settle();
    expect(h.fake.opened).toEqual(['http://site.test/site/%E7%89%88%E6%9D%83%E7%94%B3%E6%98%8E.html']);
  });

  it.each([
    ['zh', material(5), 'Material 5。Library/Lin。许可：CC BY 4.0。LUMORA 素材库，素材编号 5。'],
    [
      'en',
      material(6, { name: '', source: undefined, protocal: undefined }),
      'unknown. unknown. Licence: unknown. LUMORA material library, material 6.',
    ],
  ] as const)('in %s, the details show the licence and copy "How to cite" in one click', async (lng, m, text) => {
    h.on(
      'GET',
      (p) => p === '/released_mtls/?subjects=LIFE',
      () => listingReply([m]),
    );
    await mountMaterialPage(h, '/online_material');
    await act(() => i18n.changeLanguage(lng));
    fireEvent.click(card(m.id));
    const popover = await screen.findByTestId('material-popover');
    expect(within(popover).getByTestId('licence-chip').textContent).toBe(
      m.protocal ?? (lng === 'en' ? 'unknown' : '未知'),
    );
    expect(within(popover).getByTestId('citation-text').textContent).toBe(text);
    fireEvent.click(within(popover).getByTestId('copy-citation'));
    await settle();
    expect(h.fake.clipboard).toBe(text);
    await act(() => i18n.changeLanguage('zh'));
  });

  it('toggles always-on-top through the stored flag', async () => {
    await mountMaterialPage(h, '/online_material');
    fireEvent.click(screen.getByTestId('pin-button'));
    await settle();
    expect(h.fake.store.get('onTopMain')).toBe('0');
    expect(h.fake.window.alwaysOnTop).toBe(false);
    fireEvent.click(screen.getByTestId('close-button'));
    await settle();
    expect(h.fake.window.visible).toBe(false);
  });
});
