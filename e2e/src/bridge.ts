// Calls host commands from inside a page, the way the front end does, without
// disturbing the front end's own web channel.
//
// qwebchannel.js gives a transport a single `onmessage`; a second QWebChannel
// on the same page would take every reply away from the first. So the test's
// channel is opened once per document and the transport's messages are shared
// out: responses go to the channel whose request they answer, signals to both.
// Test calls use negative ids, which the front end never uses, so its bridge
// only sees replies it does not know (and logs them) instead of wrong ones.

import type { Page } from 'puppeteer-core';
import { withTimeout } from './wait.js';

// Opens the test's channel in the page once per document.
async function openBridge(page: Page): Promise<void> {
  await withTimeout(
    'the test bridge to open',
    page.evaluate(() => {
      interface Host {
        label: string;
        call(id: number, name: string, args: string): void;
        replied: { connect(cb: (id: number, ok: boolean, res: string) => void): void };
      }
      type Msg = { data: unknown };
      type Transport = { onmessage: ((m: Msg) => void) | null };
      const w = window as unknown as {
        __e2eBridge?: Promise<unknown>;
        QWebChannel?: new (
          t: Transport,
          ready: (ch: { objects: { host: Host } }) => void,
        ) => { execCallbacks: Record<number, unknown>; execId: number };
        QWebChannelMessageTypes: { response: number };
        qt?: { webChannelTransport: Transport };
      };
      if (w.__e2eBridge) return w.__e2eBridge.then(() => undefined);
      const QWebChannel = w.QWebChannel;
      const transport = w.qt?.webChannelTransport;
      if (!QWebChannel || !transport) throw new Error('this page has no Qt web channel');
      w.__e2eBridge = new Promise((resolve) => {
        const theirs = transport.onmessage;
        const channel = new QWebChannel(transport, (ch) => {
          channel.execId = 1e9; // far above the ids the front end's channel reaches
          const host = ch.objects.host;
          const waiting = new Map<number, (ok: boolean, res: string) => void>();
          host.replied.connect((id, ok, res) => {
            const done = waiting.get(id);
            if (!done) return;
            waiting.delete(id);
            done(ok, res);
          });
          resolve({ host, waiting, nextId: -1_000_000 });
        });
        const ours = transport.onmessage;
        transport.onmessage = (m: Msg) => {
          const data = (typeof m.data === 'string' ? JSON.parse(m.data) : m.data) as { type: number; id?: number };
          if (data.type === w.QWebChannelMessageTypes.response && data.id !== undefined) {
            if (data.id in channel.execCallbacks) ours?.(m);
            else theirs?.(m);
            return;
          }
          ours?.(m);
          theirs?.(m);
        };
      });
      return w.__e2eBridge.then(() => undefined);
    }),
    15_000,
  );
}

interface PageTester {
  host: { label: string; call(id: number, name: string, args: string): void };
  waiting: Map<number, (ok: boolean, res: string) => void>;
  nextId: number;
}

/** Calls a host command from the page; answers the host's reply (result parsed from JSON). */
export async function bridgeCall(page: Page, command: string, args: object): Promise<{ ok: boolean; result: unknown }> {
  await openBridge(page);
  return withTimeout(
    `host command ${command}`,
    page.evaluate(
      async (command, argsJson) => {
        const t = await (window as unknown as { __e2eBridge: Promise<PageTester> }).__e2eBridge;
        return new Promise<{ ok: boolean; result: unknown }>((resolve) => {
          const id = t.nextId--;
          t.waiting.set(id, (ok, res) => {
            let result: unknown = res;
            try {
              result = res === '' ? null : JSON.parse(res);
            } catch {
              // an error text that is not JSON stays as it came
            }
            resolve({ ok, result });
          });
          t.host.call(id, command, argsJson);
        });
      },
      command,
      JSON.stringify(args),
    ),
    15_000,
  );
}

/** The label of the host object the page sees (the window's label). */
export async function hostLabel(page: Page): Promise<string> {
  await openBridge(page);
  return page.evaluate(
    async () => (await (window as unknown as { __e2eBridge: Promise<PageTester> }).__e2eBridge).host.label,
  );
}
