// Where the windows go, seen on the X display: a window the user moved stays
// where it was put across tool switches and restarts, and no page's window
// reaches past the screen, at 1366 x 768 and at display scale 1.25 (where
// a page too tall for the screen is shrunk as a whole, keeping its layout).

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Page } from 'puppeteer-core';
import { Harness, type WindowLabel } from '../src/harness.js';
import { displaySize, geometry, inside, moveWindow, theVisibleWindow, type Geometry } from '../src/screenWindows.js';
import { waitFor } from '../src/wait.js';

interface Route {
  label: WindowLabel;
  path: string;
  /** The size the page asks for, in logical pixels. */
  width: number;
  height: number;
}

// Every route of both windows with the size its page asks for.
const ROUTES: Route[] = [
  { label: 'main', path: '/0', width: 510, height: 700 },
  { label: 'main', path: '/1', width: 779, height: 446 },
  { label: 'main', path: '/2', width: 542, height: 447 },
  { label: 'main', path: '/3', width: 530, height: 316.88 },
  { label: 'main', path: '/4', width: 365.63, height: 485.63 },
  { label: 'main', path: '/5', width: 847, height: 418 },
  { label: 'main', path: '/6', width: 861, height: 465 },
  { label: 'main', path: '/7', width: 720, height: 480 },
  { label: 'main', path: '/online_material', width: 861, height: 465 },
  { label: 'main', path: '/uploader', width: 550, height: 800 },
  { label: 'main', path: '/a1', width: 850, height: 692 },
  { label: 'main', path: '/a2', width: 900, height: 620 },
  { label: 'secondary', path: '/setting', width: 556, height: 446 },
  { label: 'secondary', path: '/feedback', width: 453, height: 706 },
  { label: 'secondary', path: '/about', width: 565, height: 302 },
  { label: 'secondary', path: '/help', width: 550, height: 489 },
];

const PREFIX: Record<WindowLabel, string> = { main: '1', secondary: '4' };

/** A few round trips of the page's own timers: a move that was going to follow has followed. */
async function settle(page: Page): Promise<void> {
  for (let i = 0; i < 5; i++) await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
}

/**
 * Switches the window to `route` as the add-in does and waits until its page
 * has laid out at the size it asks for (the page's own viewport, which a
 * shrunk window keeps through the zoom).
 */
async function switchTo(h: Harness, route: Route): Promise<void> {
  const message = route.path.startsWith('/a') ? route.path.slice(1) : PREFIX[route.label] + route.path.slice(1);
  await h.sendToPages(message);
  const page = h.page(route.label);
  await waitFor(
    `${route.label} to show ${route.path} at its size`,
    async () =>
      page
        .evaluate(
          (r) =>
            location.pathname === r.path &&
            Math.abs(window.innerWidth - r.width) <= 1.5 &&
            Math.abs(window.innerHeight - r.height) <= 1.5,
          route,
        )
        .catch(() => false),
    {
      timeoutMs: 20_000,
      describe: () =>
        page.evaluate(() => `${location.pathname} ${window.innerWidth}x${window.innerHeight}`).catch(() => 'reloading'),
    },
  );
  await settle(page);
}

/** A token from the account stand-in, as a sign-in page would store it (the profile page needs one). */
async function signIn(h: Harness): Promise<void> {
  const res = await fetch(`${h.servicesUrl}/account/accounts/native_login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ email_or_phone: 'demo@example.com', code: '123456', version: '1.3.2' }),
  });
  const reply = (await res.json()) as { code: number; data?: { token?: string; accountId?: string | number } };
  assert.equal(reply.code, 0, `the stand-in signs in: ${JSON.stringify(reply)}`);
  await h.writeStore('accountId', String(reply.data?.accountId ?? ''));
  await h.writeStore('token', reply.data?.token ?? '');
}

async function show(h: Harness, label: WindowLabel): Promise<void> {
  await h.sendToHost('1'); // hides both
  await h.waitForVisibility(label === 'main' ? 'secondary' : 'main', 'hidden');
  await h.sendToHost(label === 'main' ? '00' : '01');
  await h.waitForVisibility(label, 'visible');
}

async function shown(): Promise<Geometry> {
  return geometry(await theVisibleWindow());
}

/** Moves the shown window as another program would, and waits until the display has it there. */
async function moveShown(h: Harness, label: WindowLabel, x: number, y: number): Promise<void> {
  await moveWindow(await theVisibleWindow(), x, y);
  await waitFor(`the window at ${x},${y}`, async () => {
    const g = await shown();
    return g.x === x && g.y === y;
  });
  await settle(h.page(label));
}

/** Every route of both windows lies inside the screen, with its page laid out at the size it asked for. */
async function everyRouteInside(h: Harness, screen: { width: number; height: number }): Promise<string[]> {
  const outside: string[] = [];
  for (const label of ['main', 'secondary'] as const) {
    await show(h, label);
    for (const route of ROUTES.filter((r) => r.label === label)) {
      await switchTo(h, route);
      const g = await shown();
      if (!inside(g, screen)) outside.push(`${label} ${route.path} at ${g.x},${g.y} ${g.width}x${g.height}`);
    }
  }
  return outside;
}

describe('windows stay where the user puts them', () => {
  let h: Harness;
  const screen = { width: 0, height: 0 };

  before(async () => {
    h = await Harness.start();
    await signIn(h);
    Object.assign(screen, await displaySize());
    await show(h, 'main');
  });

  after(async () => {
    await h?.close();
  });

  it('a window moved by another program stays there across tool switches, and across a restart', async () => {
    const palettes = ROUTES.find((r) => r.path === '/0')!;
    const randomizer = ROUTES.find((r) => r.path === '/2')!;
    const generator = ROUTES.find((r) => r.path === '/1')!;
    await switchTo(h, palettes);
    const centred = await shown();
    assert.ok(inside(centred, screen), `palettes at ${JSON.stringify(centred)}`);
    assert.ok(Math.abs(centred.x + centred.width / 2 - screen.width / 2) <= 1, 'centred before any move');

    await moveShown(h, 'main', 40, 30);
    // Pages that centre their window and one that leaves it where it is.
    const material = ROUTES.find((r) => r.path === '/online_material')!;
    for (const next of [randomizer, generator, material]) {
      await switchTo(h, next);
      const g = await shown();
      assert.deepEqual([g.x, g.y], [40, 30], `after switching to ${next.path}`);
      assert.equal(g.width, Math.round(next.width));
    }

    // The secondary window keeps its own place: it was never moved, so it is centred.
    await show(h, 'secondary');
    await switchTo(
      h,
      ROUTES.find((r) => r.path === '/help')!,
    );
    const help = await shown();
    assert.ok(Math.abs(help.x + help.width / 2 - screen.width / 2) <= 1, `help at ${JSON.stringify(help)}`);

    // A restart on the same screen puts the main window back where it was.
    await waitFor('the host to keep the place', async () => String(await h.readStore('window_place-main')) !== '');
    await h.restartHost();
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    await switchTo(h, randomizer);
    const again = await shown();
    assert.deepEqual([again.x, again.y], [40, 30], 'after the restart');
  });

  it('a moved window that would not fit where it was put is centred instead', async () => {
    await show(h, 'main');
    await switchTo(
      h,
      ROUTES.find((r) => r.path === '/3')!,
    );
    const x = screen.width - 600;
    const y = screen.height - 400;
    await moveShown(h, 'main', x, y);
    const uploader = ROUTES.find((r) => r.path === '/uploader')!;
    await switchTo(h, uploader);
    const g = await shown();
    assert.ok(inside(g, screen), `uploader at ${JSON.stringify(g)}`);
    assert.ok(Math.abs(g.x + g.width / 2 - screen.width / 2) <= 1, 'centred');
    // Back on a page that fits there, the window goes back to the user's place.
    await switchTo(
      h,
      ROUTES.find((r) => r.path === '/3')!,
    );
    const back = await shown();
    assert.deepEqual([back.x, back.y], [x, y]);
  });

  it('every page of both windows lies inside a 1366 x 768 screen', async () => {
    assert.deepEqual(screen, { width: 1366, height: 768 }, 'the suite runs on a 1366 x 768 display');
    assert.deepEqual(await everyRouteInside(h, screen), []);
  });
});

describe('windows at display scale 1.25', () => {
  let h: Harness;

  before(async () => {
    h = await Harness.start({ hostEnv: { QT_SCALE_FACTOR: '1.25' } });
    await signIn(h);
  });

  after(async () => {
    await h?.close();
  });

  it('every page of both windows lies inside the screen, shrunk as a whole where it is too tall', async () => {
    const screen = await displaySize();
    assert.deepEqual(await everyRouteInside(h, screen), []);
  });
});

// Runs in the page, as text. Records the page's viewport in its first frame
// after the window is shown, and every resize from then on.
const FIRST_FRAME = `(() => {
  window.__firstShown = null;
  window.__resizedAfterShow = [];
  const size = () => ({ path: location.pathname, width: innerWidth, height: innerHeight });
  addEventListener('resize', () => {
    if (window.__firstShown) window.__resizedAfterShow.push(size());
  });
  const check = () => {
    if (document.visibilityState === 'visible') window.__firstShown = size();
    else requestAnimationFrame(check);
  };
  document.addEventListener('visibilitychange', () => requestAnimationFrame(check));
  requestAnimationFrame(check);
})()`;

describe("a window shown after a route message has the new page's size from its first frame", () => {
  let h: Harness;

  before(async () => {
    h = await Harness.start();
    await signIn(h);
  });

  after(async () => {
    await h?.close();
  });

  it('the toolbar press (route, then show) to a page of another size draws no frame at the old size, cold and warm, in both windows', async () => {
    // main starts on /4 (365.63 x 485.63), secondary on /about (565 x 302).
    const presses: { from: Route; to: Route }[] = [
      { from: ROUTES.find((r) => r.path === '/4')!, to: ROUTES.find((r) => r.path === '/0')! },
      { from: ROUTES.find((r) => r.path === '/4')!, to: ROUTES.find((r) => r.path === '/2')! },
      { from: ROUTES.find((r) => r.path === '/about')!, to: ROUTES.find((r) => r.path === '/feedback')! },
      { from: ROUTES.find((r) => r.path === '/help')!, to: ROUTES.find((r) => r.path === '/setting')! },
    ];
    for (const { from, to } of presses) {
      const label = to.label;
      await h.sendToHost('1');
      await h.waitForVisibility(label, 'hidden');
      const page = h.page(label);
      if ((await page.evaluate(() => location.pathname)) !== from.path) {
        await h.sendToPages(PREFIX[label] + from.path.slice(1));
        await waitFor(`${label} on ${from.path}`, async () =>
          page.evaluate((p) => location.pathname === p && !!document.querySelector('[data-page]'), from.path),
        );
      }
      // Let a page change settle (its own add-in connection opens on mount).
      await new Promise((r) => setTimeout(r, 800));
      await page.evaluate(FIRST_FRAME);
      await h.sendToPages(PREFIX[label] + to.path.slice(1));
      await h.sendToHost(label === 'main' ? '00' : '01');
      await waitFor(
        `the first shown frame of ${to.path}`,
        async () => (await page.evaluate('!!window.__firstShown')) === true,
      );
      const first = (await page.evaluate('window.__firstShown')) as { path: string; width: number; height: number };
      assert.ok(
        Math.abs(first.width - to.width) <= 1.5 && Math.abs(first.height - to.height) <= 1.5,
        `${from.path} -> ${to.path}: first shown frame ${first.width}x${first.height} on ${first.path}, asked ${to.width}x${to.height}`,
      );
      await settle(page);
      assert.deepEqual(await page.evaluate('window.__resizedAfterShow'), [], `${to.path} resized after it was shown`);
      const g = await shown();
      assert.equal(g.width, Math.round(to.width), `${to.path}: the X window's width`);
    }
  });
});
