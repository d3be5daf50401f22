// Answers the host's real file dialogs the way a user would: finds the dialog
// window on the (virtual) X display by its title, gives it the keyboard,
// types a full path into its file-name box and presses Enter. Needs xdotool
// (scripts/bootstrap installs it) and the DISPLAY the host runs on.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './wait.js';

const run = promisify(execFile);

async function xdotool(...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { timeout: 10_000 });
  return stdout.trim();
}

/** Ids of the visible windows whose title is exactly `title`. */
async function windowsTitled(title: string): Promise<string[]> {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  try {
    return (await xdotool('search', '--onlyvisible', '--name', pattern)).split('\n').filter(Boolean);
  } catch {
    // xdotool exits with 1 when nothing matches.
    return [];
  }
}

/** Waits for a window titled `title` and gives it the keyboard. */
async function focusDialog(title: string, timeoutMs: number): Promise<void> {
  let id = '';
  await waitFor(
    `a dialog titled "${title}"`,
    async () => {
      id = (await windowsTitled(title))[0] ?? '';
      return id !== '';
    },
    { timeoutMs, intervalMs: 200 },
  );
  await xdotool('windowfocus', '--sync', id);
}

/**
 * Waits for the file dialog titled `title` and accepts it with `path`
 * (absolute), replacing the name the dialog proposed.
 */
export async function answerFileDialog(title: string, path: string, timeoutMs = 15_000): Promise<void> {
  await focusDialog(title, timeoutMs);
  await xdotool('key', '--clearmodifiers', 'ctrl+a');
  await xdotool('type', '--delay', '5', path);
  await xdotool('key', 'Return');
  await waitFor(`the dialog "${title}" to close`, async () => (await windowsTitled(title)).length === 0, {
    timeoutMs,
    intervalMs: 200,
  });
}

/** Waits for the file dialog titled `title` and cancels it (Escape), as a user would. */
export async function cancelFileDialog(title: string, timeoutMs = 15_000): Promise<void> {
  let id = '';
  await waitFor(
    `a dialog titled "${title}"`,
    async () => {
      id = (await windowsTitled(title))[0] ?? '';
      return id !== '';
    },
    { timeoutMs, intervalMs: 200 },
  );
  await xdotool('windowfocus', '--sync', id);
  await xdotool('key', 'Escape');
  await waitFor(`the dialog "${title}" to close`, async () => (await windowsTitled(title)).length === 0, {
    timeoutMs,
    intervalMs: 200,
  });
}

/** Waits for the host's message box titled `title` and presses `key` in it (Return takes its default button). */
export async function pressInDialog(title: string, key: string, timeoutMs = 20_000): Promise<void> {
  await focusDialog(title, timeoutMs);
  await xdotool('key', key);
  await waitFor(`the dialog "${title}" to close`, async () => (await windowsTitled(title)).length === 0, {
    timeoutMs,
    intervalMs: 200,
  });
}
