// Answers a page's file dialogs without showing them, and records the bus
// events the page receives, by watching the page's side of the web channel.
//
// The host's file dialogs are real Qt windows that a test cannot click. The
// page reaches them through the channel transport: `host.call(id, name, args)`
// goes out through `transport.send`, the answer comes back as the host's
// `replied(id, ok, json)` signal through `transport.onmessage`. The watcher
// keeps `dialog.save` / `dialog.open` calls from leaving the page while the
// test has answers queued, and hands the page a `replied` signal with the
// answer instead, exactly as the host would. Every other call goes through.

import type { Page } from 'puppeteer-core';
import { bridgeCall } from './bridge.js';
import { waitFor } from './wait.js';

export type DialogName = 'dialog.save' | 'dialog.open';

interface Watch {
  answers: Record<string, (string | null)[]>;
  asked: { name: string; args: unknown }[];
  events: { name: string; payload: string }[];
  repliedSignal: number | null;
}

type WatchedWindow = Window & {
  __e2eDialogs?: Watch;
  qt?: { webChannelTransport?: { send(data: string): void; onmessage: ((m: { data: unknown }) => void) | null } };
};

/**
 * Installs the watcher in the page's current document (once per document).
 * The page's own channel and the test bridge keep working as before.
 */
export async function watchChannel(page: Page): Promise<void> {
  // Open the test bridge first so its transport wrapper sits under ours.
  await bridgeCall(page, 'get_window_id', {});
  await page.evaluate(() => {
    const w = window as WatchedWindow;
    if (w.__e2eDialogs) return;
    const transport = w.qt?.webChannelTransport;
    if (!transport) throw new Error('this page has no Qt web channel');
    const watch: Watch = { answers: {}, asked: [], events: [], repliedSignal: null };
    w.__e2eDialogs = watch;
    const SIGNAL = 1; // QWebChannelMessageTypes.signal
    const INVOKE = 6; // QWebChannelMessageTypes.invokeMethod

    const receive = transport.onmessage;
    transport.onmessage = (m) => {
      const data = (typeof m.data === 'string' ? JSON.parse(m.data) : m.data) as {
        type: number;
        object?: string;
        signal?: number;
        args?: unknown[];
      };
      if (data.type === SIGNAL && data.object === 'host' && Array.isArray(data.args)) {
        const a = data.args;
        if (a.length === 3 && typeof a[0] === 'number' && typeof a[1] === 'boolean') {
          watch.repliedSignal = data.signal ?? null;
        } else if (a.length === 2 && typeof a[0] === 'string' && typeof a[1] === 'string') {
          watch.events.push({ name: a[0], payload: a[1] });
        }
      }
      receive?.(m);
    };

    const send = transport.send.bind(transport);
    transport.send = (text: string) => {
      const data = JSON.parse(text) as { type: number; object?: string; args?: unknown[] };
      const a = data.args;
      if (data.type === INVOKE && data.object === 'host' && Array.isArray(a) && a.length === 3) {
        const [id, name, argsJson] = a as [number, string, string];
        const queue = watch.answers[name];
        // Every file dialog is recorded; with no queued answer it goes to the host (a real dialog).
        if (name === 'dialog.save' || name === 'dialog.open') watch.asked.push({ name, args: JSON.parse(argsJson) });
        if (queue && queue.length > 0 && watch.repliedSignal !== null) {
          const answer = queue.shift() ?? null;
          const reply = {
            type: SIGNAL,
            object: 'host',
            signal: watch.repliedSignal,
            args: [id, true, JSON.stringify(answer)],
          };
          // Answer later, as the host does.
          setTimeout(() => transport.onmessage?.({ data: JSON.stringify(reply) }), 0);
          return;
        }
      }
      send(text);
    };
  });
  // One more round trip, so the watcher has seen what a reply looks like.
  await bridgeCall(page, 'get_window_id', {});
  await waitFor('the channel watcher to learn the reply signal', () =>
    page.evaluate(() => (window as WatchedWindow).__e2eDialogs?.repliedSignal !== null),
  );
}

/** Queues answers for the page's next dialogs of one kind (a path, or null for "cancelled"). */
export async function answerDialog(page: Page, name: DialogName, ...answers: (string | null)[]): Promise<void> {
  await page.evaluate(
    (n, list) => {
      const watch = (window as WatchedWindow).__e2eDialogs;
      if (!watch) throw new Error('watchChannel first');
      watch.answers[n] = [...(watch.answers[n] ?? []), ...list];
    },
    name,
    answers,
  );
}

/** The file dialogs the page asked for (answered by the watcher or by the host), oldest first. */
export async function dialogsAsked(page: Page): Promise<{ name: string; args: unknown }[]> {
  return page.evaluate(() => [...((window as WatchedWindow).__e2eDialogs?.asked ?? [])]);
}

/** Bus events that reached the page since the watcher was installed: name and JSON payload text. */
export async function busEvents(page: Page): Promise<{ name: string; payload: string }[]> {
  return page.evaluate(() => [...((window as WatchedWindow).__e2eDialogs?.events ?? [])]);
}
