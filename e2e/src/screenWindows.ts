// The host's windows as the X display has them: where they are, how large,
// and moving one the way a window manager or another program does (xdotool),
// not through the host.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

async function xdotool(...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { timeout: 10_000 });
  return stdout.trim();
}

export interface Geometry {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The X window ids of the host's visible page windows (all titled "LUMORA"). */
export async function visiblePageWindows(): Promise<string[]> {
  try {
    return (await xdotool('search', '--onlyvisible', '--name', '^LUMORA$')).split('\n').filter(Boolean);
  } catch {
    // xdotool exits with 1 when nothing matches.
    return [];
  }
}

/** The one visible page window (the test shows one window at a time). */
export async function theVisibleWindow(): Promise<string> {
  const ids = await visiblePageWindows();
  if (ids.length !== 1) throw new Error(`expected one visible page window, found ${ids.length}`);
  return ids[0];
}

export async function geometry(id: string): Promise<Geometry> {
  const shell = await xdotool('getwindowgeometry', '--shell', id);
  const value = (name: string): number => {
    const m = new RegExp(`^${name}=(-?\\d+)$`, 'm').exec(shell);
    if (!m) throw new Error(`no ${name} in ${shell}`);
    return Number(m[1]);
  };
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/** The display's size in device pixels. */
export async function displaySize(): Promise<{ width: number; height: number }> {
  const [width, height] = (await xdotool('getdisplaygeometry')).split(/\s+/).map(Number);
  return { width, height };
}

/** Moves the window as another program would (the host is not asked). */
export async function moveWindow(id: string, x: number, y: number): Promise<void> {
  await xdotool('windowmove', id, String(x), String(y));
}

export function inside(g: Geometry, screen: { width: number; height: number }): boolean {
  return g.x >= 0 && g.y >= 0 && g.x + g.width <= screen.width && g.y + g.height <= screen.height;
}
