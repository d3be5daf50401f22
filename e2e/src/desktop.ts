// The X desktop around the host, as a user meets it: a tray to dock into, the
// program's windows by their class, and the tray icon's menu by pointer and keys.

import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './wait.js';

const run = promisify(execFile);

async function xdotool(...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { timeout: 10_000 });
  return stdout;
}

/** Window ids of a WM_CLASS (none when there are none: xdotool then exits with 1). */
async function windowsOfClass(cls: string, visibleOnly = false): Promise<string[]> {
  const args = ['search', ...(visibleOnly ? ['--onlyvisible'] : []), '--class', `^${cls}$`];
  return (await xdotool(...args).catch(() => '')).split('\n').filter(Boolean);
}

export interface XWindow {
  id: string;
  width: number;
  height: number;
}

async function geometry(id: string): Promise<XWindow | null> {
  const out = await xdotool('getwindowgeometry', '--shell', id).catch(() => '');
  const width = Number(/WIDTH=(\d+)/.exec(out)?.[1]);
  const height = Number(/HEIGHT=(\d+)/.exec(out)?.[1]);
  return Number.isFinite(width) && Number.isFinite(height) ? { id, width, height } : null;
}

/** The windows of a class with their sizes. */
export async function windowsOf(cls: string, visibleOnly = false): Promise<XWindow[]> {
  const found = await Promise.all((await windowsOfClass(cls, visibleOnly)).map(geometry));
  return found.filter((w): w is XWindow => w !== null);
}

/** WM_CLASS of a window: [instance, class]. */
export async function wmClass(id: string): Promise<string[]> {
  const { stdout } = await run('xprop', ['-id', id, 'WM_CLASS'], { timeout: 10_000 });
  return [...stdout.matchAll(/"([^"]*)"/g)].map((m) => m[1] ?? '');
}

/** A system tray (an XEmbed panel) on the display, until stopped. */
export async function startTray(): Promise<ChildProcess> {
  const tray = spawn(
    'trayer',
    [
      '--edge',
      'top',
      '--align',
      'right',
      '--widthtype',
      'pixel',
      '--width',
      '200',
      '--height',
      '32',
      '--transparent',
      'false',
    ],
    { stdio: 'ignore' },
  );
  await new Promise<void>((ok, fail) => {
    tray.once('spawn', ok);
    tray.once('error', (e) => fail(new Error(`cannot start trayer (scripts/bootstrap installs it): ${e.message}`)));
  });
  await waitFor('the tray panel to appear', async () => (await windowsOfClass('trayer')).length > 0, {
    timeoutMs: 10_000,
  });
  return tray;
}

/** The icon a program of `cls` docked into the tray: its small embedded window. */
export async function trayIcon(cls: string): Promise<XWindow> {
  let icon: XWindow | undefined;
  await waitFor(
    'the tray icon to dock',
    async () => {
      icon = (await windowsOf(cls, true)).find((w) => w.width > 4 && w.width <= 64 && w.height <= 64);
      return !!icon;
    },
    { timeoutMs: 15_000 },
  );
  return icon as XWindow;
}

/**
 * Opens the tray icon's menu with a right click and chooses an entry with the
 * keyboard: `keys` move the selection (from none, Up wraps to the last entry
 * and Down takes the first), then Return.
 */
export async function chooseTrayEntry(icon: XWindow, cls: string, keys: string[]): Promise<void> {
  const before = new Set((await windowsOf(cls, true)).map((w) => w.id));
  // With no window manager nothing keeps the panel above the windows: one of
  // ours shown over it would take the click a desktop gives the tray.
  for (const panel of await windowsOfClass('trayer')) await xdotool('windowraise', panel);
  await xdotool('mousemove', '--window', icon.id, '8', '8');
  await xdotool('click', '3');
  // Right after the menu was used once, the panel swallows the next right
  // click (trayer under Xvfb, seen every time): press again, as a person
  // whose first click did nothing would, at most twice more.
  let presses = 1;
  await waitFor(
    'the tray menu to open',
    async () => {
      if ((await windowsOf(cls, true)).some((w) => !before.has(w.id))) return true;
      if (presses < 3) {
        presses++;
        await xdotool('click', '3');
      }
      return false;
    },
    { timeoutMs: 10_000, intervalMs: 1_500 },
  );
  await xdotool('key', ...keys, 'Return');
}
