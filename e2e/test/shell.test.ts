// The front end's shell in the real host: the add-in moving the windows from
// page to page, close-means-hide, language switching, the context-menu rule
// and the error page.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Harness, type LoggedMessage, type WindowLabel } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

/** Uncaught errors of each window's page, in order. */
const pageErrors: Record<WindowLabel, string[]> = { main: [], secondary: [] };

const WINDOWS = ['main', 'secondary'] as const;
const SHOW: Record<WindowLabel, string> = { main: '00', secondary: '01' };

/** A route switch as the page made it: through history.replaceState or pushState. */
interface RouteSwitch {
  how: 'replace' | 'push';
  path: string;
}

type PageWindow = Window & { e2eRoutes?: RouteSwitch[]; e2eMark?: string };

/**
 * Records every route switch the page's router makes, so a test can tell
 * "never switched" from "switched and switched back". Once per document.
 */
async function recordRoutes(label: WindowLabel): Promise<void> {
  await h.page(label).evaluate(() => {
    const w = window as PageWindow;
    if (w.e2eRoutes) {
      w.e2eRoutes.length = 0;
      return;
    }
    // No named functions in here: the test's compiler would add a helper the page lacks.
    const routes: RouteSwitch[] = [];
    w.e2eRoutes = routes;
    for (const how of ['replace', 'push'] as const) {
      const key = how === 'replace' ? 'replaceState' : 'pushState';
      const original = history[key];
      history[key] = function (this: History, data: unknown, unused: string, url?: string | URL | null) {
        original.call(this, data, unused, url);
        if (url !== undefined && url !== null) routes.push({ how, path: new URL(String(url), location.href).pathname });
      };
    }
  });
}

async function routes(label: WindowLabel): Promise<RouteSwitch[]> {
  return h.page(label).evaluate(() => [...((window as PageWindow).e2eRoutes ?? [])]);
}

async function path(label: WindowLabel): Promise<string> {
  return h.page(label).evaluate(() => location.pathname);
}

async function setMark(label: WindowLabel, mark: string): Promise<void> {
  await h.page(label).evaluate((m) => ((window as PageWindow).e2eMark = m), mark);
}

async function getMark(label: WindowLabel): Promise<string | undefined> {
  return h.page(label).evaluate(() => (window as PageWindow).e2eMark);
}

/** Text of the first element matching `selector`, or null. */
async function textOf(label: WindowLabel, selector: string): Promise<string | null> {
  return h.page(label).evaluate((s) => document.querySelector(s)?.textContent ?? null, selector);
}

async function waitForText(label: WindowLabel, selector: string, expected: string, timeoutMs = 10_000): Promise<void> {
  await waitFor(
    `"${expected}" in ${selector} of the ${label} window`,
    async () => (await textOf(label, selector)) === expected,
    {
      timeoutMs,
      describe: async () => `it shows ${JSON.stringify(await textOf(label, selector))} on ${await path(label)}`,
    },
  );
}

async function pageConnectionIds(): Promise<Set<number>> {
  return new Set((await h.connections()).filter((c) => c.kind === 'page').map((c) => c.id));
}

/**
 * Waits until `count` page connections that were not open at `before` have
 * greeted the simulator: a page that switched route has its new route
 * switcher listening again, so the next message reaches it.
 */
async function waitForNewPageLinks(before: Set<number>, since: number, count: number): Promise<void> {
  if (count === 0) return;
  const fresh = async () =>
    new Set(
      (await h.received(since))
        .filter((m: LoggedMessage) => m.kind === 'page' && m.text === '21' && !before.has(m.conn))
        .map((m) => m.conn),
    );
  await waitFor(`${count} new page connection(s) to greet`, async () => (await fresh()).size >= count, {
    describe: async () => `new: ${[...(await fresh())].join(', ') || 'none'}`,
  });
}

/**
 * Sends `text` to every page connection as the add-in and waits until each
 * window has made the expected route switches (none when absent) and its
 * route switcher is connected again.
 */
async function sendRoute(text: string, expect: Partial<Record<WindowLabel, string>>): Promise<void> {
  const before = await pageConnectionIds();
  const since = await h.mark();
  const start = { main: await path('main'), secondary: await path('secondary') };
  const recorded = { main: (await routes('main')).length, secondary: (await routes('secondary')).length };
  assert.ok((await h.sendToPages(text)) > 0, 'the simulator has page connections');
  const errors = { main: pageErrors.main.length, secondary: pageErrors.secondary.length };
  let moved = 0;
  for (const label of WINDOWS) {
    const target = expect[label];
    if (target === undefined) continue;
    await waitFor(
      `the ${label} window to switch to ${target} after "${text}"`,
      async () => {
        const failed = pageErrors[label].slice(errors[label]);
        if (failed.length) throw new Error(`the ${label} page failed on "${text}": ${failed.join('; ')}`);
        return (await routes(label)).slice(recorded[label]).some((r) => r.path === target);
      },
      { describe: async () => `switches: ${JSON.stringify(await routes(label))}` },
    );
    if (start[label] !== target) moved++;
  }
  await waitForNewPageLinks(before, since, moved);
}

/** Switches both windows to /a1 and starts their route records afresh. */
async function bothToA1(): Promise<void> {
  await sendRoute('a1', { main: '/a1', secondary: '/a1' });
  for (const label of WINDOWS) await recordRoutes(label);
}

/**
 * Loads a window's document afresh on `route` (the way the host opens a
 * window on its start route) and waits until its page has drawn and its
 * App and route switcher are connected to the add-in again.
 */
async function openOn(label: WindowLabel, route: string, page: string): Promise<void> {
  const before = await pageConnectionIds();
  const since = await h.mark();
  await h.page(label).goto(`lumora://localhost${route}`, { waitUntil: 'load', timeout: 15_000 });
  await waitFor(`the ${label} window to draw ${page} on ${route}`, () =>
    h
      .page(label)
      .evaluate((name) => !!(window as { qt?: unknown }).qt && !!document.querySelector(`[data-page="${name}"]`), page),
  );
  await waitForNewPageLinks(before, since, 2);
}

async function showBoth(): Promise<void> {
  for (const label of WINDOWS) {
    await h.sendToHost(SHOW[label]);
    await h.waitForVisibility(label, 'visible');
  }
}

function postJson(url: string, body: unknown): Promise<Response> {
  return fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
}

describe('the front-end shell in the host', () => {
  before(async () => {
    h = await Harness.start();
    for (const label of WINDOWS) h.page(label).on('pageerror', (e) => pageErrors[label].push(String(e)));
    // Each window's App and its page's route switcher hold a connection each.
    await waitFor('both windows to connect to the add-in', async () => (await pageConnectionIds()).size >= 4, {
      describe: async () => JSON.stringify(await h.connections()),
    });
    for (const label of WINDOWS) await recordRoutes(label);
    await showBoth();
  });

  after(async () => {
    await h?.close();
  });

  describe('route messages from the add-in', () => {
    // Every case starts with both windows on /a1 and ends with the message
    // "a1", which both windows act on: the add-in's messages on a connection
    // arrive in order, so once "a1" is through, the case's message has been
    // handled (or ignored) by both windows.
    const cases: { send: string; main: string | null; secondary: string | null }[] = [
      { send: '10', main: '/0', secondary: null },
      { send: '4help', main: null, secondary: '/help' },
      { send: 'a2', main: '/a2', secondary: '/a2' },
      { send: '40', main: null, secondary: '/0' },
      { send: '1catalog', main: null, secondary: null },
      { send: '4catalog', main: null, secondary: null },
      { send: 'a1catalog', main: null, secondary: null },
      { send: '4setting-catalog', main: null, secondary: null },
    ];
    for (const c of cases) {
      const where = WINDOWS.filter((w) => c[w] !== null).map((w) => `${c[w]} in ${w}`);
      it(`"${c.send}" opens ${where.length ? where.join(' and ') : 'nothing'}`, async () => {
        await bothToA1();
        await sendRoute(c.send, { main: c.main ?? undefined, secondary: c.secondary ?? undefined });
        for (const label of WINDOWS) {
          if (c[label]) await h.screenshot(label, `shell-route-${c.send}-${label}`);
        }
        await sendRoute('a1', { main: '/a1', secondary: '/a1' });
        for (const label of WINDOWS) {
          const expected: RouteSwitch[] = [
            ...(c[label] ? [{ how: 'replace' as const, path: c[label] }] : []),
            { how: 'replace', path: '/a1' },
          ];
          assert.deepEqual(await routes(label), expected, `route switches of the ${label} window`);
        }
      });
    }

    it('"4feedback" and "4setting" switch the secondary window in the same document', async () => {
      await bothToA1();
      await setMark('secondary', 'before-setting');
      await sendRoute('4setting', { secondary: '/setting' });
      assert.equal(await getMark('secondary'), 'before-setting', 'switching to /setting keeps the document');

      await h.sendToPages('4feedback');
      await waitFor('the secondary window on /feedback', async () =>
        h
          .page('secondary')
          .evaluate(() => location.pathname === '/feedback' && !!document.querySelector('[data-page="Feedback"]')),
      );
      // The feedback page starts afresh by mounting anew (its own tests), not by a reload.
      assert.equal(await getMark('secondary'), 'before-setting', 'switching to /feedback keeps the document');
      assert.equal(await path('main'), '/a1', 'the main window stays');
      await h.screenshot('secondary', 'shell-route-4feedback-secondary');
      await recordRoutes('secondary');
    });
  });

  describe('closing a window', () => {
    for (const label of WINDOWS) {
      it(`the ${label} window's close request hides it, tells the add-in "09" once, and "show" brings the page back unchanged`, async () => {
        await showBoth();
        const other = label === 'main' ? 'secondary' : 'main';
        await setMark(label, `before-close-${label}`);
        const pageBefore = await path(label);
        const since = await h.mark();

        const r = await h.callHost(label, 'window.close');
        assert.equal(r.ok, true, `window.close: ${JSON.stringify(r.result)}`);
        await h.waitForVisibility(label, 'hidden');
        await h.waitForReceived((m) => m.kind === 'page' && m.text === '09', { since, what: '"09" from a page' });
        assert.equal(await h.visibility(other), 'visible', `the ${other} window stays`);

        // Showing goes through the host and the page; a second "09" from the
        // same close would have come long before.
        await h.sendToHost(SHOW[label]);
        await h.waitForVisibility(label, 'visible');
        const nines = (await h.received(since)).filter((m) => m.text === '09');
        assert.equal(nines.length, 1, `"09" received: ${JSON.stringify(nines)}`);
        assert.equal(nines[0].kind, 'page');
        assert.equal(await getMark(label), `before-close-${label}`, 'the document survives');
        assert.equal(await path(label), pageBefore);
        await h.screenshot(label, `shell-after-close-and-show-${label}`);
      });
    }
  });

  describe('language', () => {
    const emitLanguage = async (lng: string) => {
      const r = await h.callHost('main', 'event.emit', { event: 'changeLanguage', payload: JSON.stringify({ lng }) });
      assert.equal(r.ok, true, `event.emit: ${JSON.stringify(r.result)}`);
    };
    const title = '[data-testid="bar-title"]';

    it('"changeLanguage" with "en" redraws the open pages of both windows in English, in place', async () => {
      for (const label of WINDOWS) await openOn(label, '/0', 'Palettes');
      await showBoth();
      for (const label of WINDOWS) {
        await waitForText(label, title, 'lumora - 配色方案');
        await setMark(label, `before-language-${label}`);
      }

      await emitLanguage('en');
      for (const label of WINDOWS) {
        await waitForText(label, title, 'lumora - Palettes');
        assert.equal(await getMark(label), `before-language-${label}`, 'redrawn without a reload');
        assert.equal(await path(label), '/0');
        await h.screenshot(label, `shell-english-${label}`);
      }

      await emitLanguage('zh');
      for (const label of WINDOWS) await waitForText(label, title, 'lumora - 配色方案');
    });
  });

  describe('context menu', () => {
    it('keeps the default menu only on an element that itself carries "allow-context-menu"', async () => {
      const prevented = await h.page('main').evaluate(() => {
        const allowed = document.createElement('div');
        allowed.className = 'allow-context-menu';
        const child = document.createElement('span');
        child.textContent = 'child';
        allowed.appendChild(child);
        const plain = document.createElement('div');
        document.body.append(allowed, plain);
        const result: Record<string, boolean> = {};
        for (const [name, el] of [
          ['allowed', allowed],
          ['child', child],
          ['plain', plain],
        ] as const) {
          const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
          el.dispatchEvent(e);
          result[name] = e.defaultPrevented;
        }
        allowed.remove();
        plain.remove();
        return result;
      });
      assert.deepEqual(prevented, { allowed: false, child: true, plain: true });
    });
  });

  describe('error page', () => {
    it('a signed-in page whose token check fails shows the error page, and comes back once the service answers', async () => {
      // Sign in as the pages would: a token of the seed account in the store.
      const res = await postJson(`${h.servicesUrl}/account/accounts/native_login`, {
        email_or_phone: 'demo@example.com',
        code: '123456',
        version: '1.3.2',
      });
      const body = (await res.json()) as { code: number; data: { token: string } };
      assert.equal(body.code, 0, 'the stand-in signs the seed account in');

      // The token check answers without a result: the page counts that as
      // being offline. (The host's own check of the same reply keeps the token.)
      const inject = await postJson(`${h.servicesAdminUrl}/inject`, {
        path: '/account/accounts/quick_verify_token*',
        method: 'GET',
        status: 503,
        body: { code: 503, message: 'unavailable' },
      });
      assert.equal(inject.status, 200);

      // The token is checked once a minute; in the document opened here a
      // minute passes in a quarter of a second, so the test need not wait.
      const quickClock = await h.page('main').evaluateOnNewDocument(() => {
        const original = window.setInterval;
        window.setInterval = function (fn: TimerHandler, ms?: number, ...rest: unknown[]) {
          return original(fn, ms !== undefined && ms >= 60_000 ? 250 : ms, ...rest);
        } as typeof setInterval;
      });
      try {
        // The stored token is picked up when the page opens.
        await h.writeStore('token', body.data.token);
        await showBoth();
        await h.page('main').goto('lumora://localhost/5', { waitUntil: 'load', timeout: 15_000 });

        const details = '[data-testid="error-details"]';
        await waitForText('main', details, '详情：您已下线');
        assert.equal(await textOf('main', 'h1'), '请检查您的网络');
        assert.equal(await textOf('main', '[data-testid="bar-title"]'), 'lumora - 错误信息');
        assert.equal(await path('main'), '/5');
        await h.screenshot('main', 'shell-error-page-main');
        assert.equal(await h.readStore('token'), body.data.token, 'a failed check does not sign out');

        const cleared = await fetch(`${h.servicesAdminUrl}/inject`, { method: 'DELETE' });
        assert.equal(cleared.status, 200);
        await waitFor(
          'the profile page to come back',
          async () =>
            h
              .page('main')
              .evaluate(
                () =>
                  !!document.querySelector('[data-page="Profile"]') &&
                  !document.querySelector('[data-testid="error-details"]'),
              ),
          {
            describe: async () => `details: ${JSON.stringify(await textOf('main', details))}`,
          },
        );
        await h.screenshot('main', 'shell-error-page-recovered-main');
      } finally {
        await h.page('main').removeScriptToEvaluateOnNewDocument(quickClock.identifier);
        await fetch(`${h.servicesAdminUrl}/inject`, { method: 'DELETE' });
      }
    });
  });
});
