// Drags a real file from another program onto a host window: starts the
// small Qt drag source built with the tests (build/host/lumora_drag_source)
// on the same X display and drives the pointer with xdotool, press in the
// source, move across, release over the target, as a person would.

import { execFile, spawn, type ChildProcess } from 'node:child_process';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import { waitFor } from './wait.js';

const run = promisify(execFile);

async function xdotool(...args: string[]): Promise<string> {
  const { stdout } = await run('xdotool', args, { timeout: 10_000 });
  return stdout.trim();
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

/** The screen rectangle of the only visible window titled `title`. */
export async function windowRect(title: string): Promise<{ x: number; y: number; width: number; height: number }> {
  let ids: string[] = [];
  await waitFor(`a visible window titled "${title}"`, async () => {
    try {
      ids = (await xdotool('search', '--onlyvisible', '--name', `^${title}$`)).split('\n').filter(Boolean);
    } catch {
      ids = [];
    }
    return ids.length === 1;
  });
  const out = await xdotool('getwindowgeometry', '--shell', ids[0]!);
  const v = Object.fromEntries(out.split('\n').map((l) => l.split('=') as [string, string]));
  return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
}

export class DragSource {
  private output = '';
  private constructor(
    private readonly proc: ChildProcess,
    readonly rect: { x: number; y: number; width: number; height: number },
  ) {
    proc.stdout?.on('data', (b: Buffer) => (this.output += b.toString()));
  }

  /** Starts the drag source for `file` with its window at (x, y) of the screen. */
  static async start(hostBinary: string, file: string, x = 0, y = 0): Promise<DragSource> {
    const binary = join(dirname(hostBinary), 'lumora_drag_source');
    const proc = spawn(binary, [file, String(x), String(y)], { stdio: ['ignore', 'pipe', 'pipe'] });
    let text = '';
    proc.stdout.on('data', (b: Buffer) => (text += b.toString()));
    proc.stderr.on('data', (b: Buffer) => (text += b.toString()));
    let ready: { x: number; y: number; width: number; height: number } | null = null;
    await waitFor('the drag source to show', () => {
      if (proc.exitCode !== null) throw new Error(`drag source ended: ${text}`);
      const line = text.split('\n').find((l) => l.startsWith('{"ready"'));
      if (line) ready = JSON.parse(line) as { x: number; y: number; width: number; height: number };
      return ready !== null;
    });
    const source = new DragSource(proc, ready!);
    source.output = text;
    return source;
  }

  /** Drags the file to the screen point (x, y) and drops it; answers the drop action the target chose. */
  async dropAt(x: number, y: number): Promise<string> {
    const before = this.drops().length;
    const sx = Math.round(this.rect.x + this.rect.width / 2);
    const sy = Math.round(this.rect.y + this.rect.height / 2);
    await xdotool('mousemove', '--sync', String(sx), String(sy));
    await pause(150);
    await xdotool('mousedown', '1');
    await pause(200);
    // Across in steps, so both programs see the drag enter and move.
    const steps = 12;
    for (let i = 1; i <= steps; i++) {
      const px = Math.round(sx + ((x - sx) * i) / steps);
      const py = Math.round(sy + ((y - sy) * i) / steps);
      await xdotool('mousemove', String(px), String(py));
      await pause(40);
    }
    await xdotool('mousemove', String(x + 1), String(y + 1));
    await pause(300);
    await xdotool('mousemove', String(x), String(y));
    await pause(300);
    await xdotool('mouseup', '1');
    await waitFor('the drag to end', () => this.drops().length > before, { timeoutMs: 10_000 });
    return this.drops()[before]!;
  }

  private drops(): string[] {
    return this.output
      .split('\n')
      .filter((l) => l.startsWith('{"dropped"'))
      .map((l) => (JSON.parse(l) as { dropped: string }).dropped);
  }

  stop(): void {
    this.proc.kill('SIGKILL');
  }
}
