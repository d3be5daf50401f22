// The host's life as a process: one per data folder (a second start shows the
// first one's main window and ends), a start after kill -9 takes over, and
// the add-in's quit ("2") ends it with its store closed.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';
import { waitFor } from '../src/wait.js';

let h: Harness;

interface Started {
  code: Promise<number | null>;
  output: () => string;
  kill: () => void;
}

/** Starts a host in the first one's folder with its environment. */
function startHost(): Started {
  const proc = spawn(h.hostBinary, [], { cwd: h.hostDir, env: h.hostEnv, detached: true, stdio: 'pipe' });
  let output = '';
  proc.stdout.on('data', (b: Buffer) => (output += b.toString()));
  proc.stderr.on('data', (b: Buffer) => (output += b.toString()));
  const code = new Promise<number | null>((done) => proc.once('exit', (c) => done(c)));
  return {
    code,
    output: () => output,
    kill: () => {
      try {
        if (proc.pid) process.kill(-proc.pid, 'SIGKILL');
      } catch {
        // already gone
      }
    },
  };
}

async function exitWithin(p: Started, ms: number): Promise<number | null | 'running'> {
  return Promise.race([p.code, new Promise<'running'>((r) => setTimeout(() => r('running'), ms))]);
}

async function hostConnections(): Promise<number> {
  return (await h.connections()).filter((c) => c.kind === 'host').length;
}

describe('the host as a process', () => {
  const started: Started[] = [];

  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    for (const p of started) p.kill();
    await h?.close();
  });

  it('a second start in the same folder shows the main window of the first and ends with 0', async () => {
    assert.equal(await h.visibility('main'), 'hidden');
    const second = startHost();
    started.push(second);
    assert.equal(await exitWithin(second, 20_000), 0, second.output());
    await h.waitForVisibility('main', 'visible');
    // Still one host on the link: the second never got that far.
    assert.equal(await hostConnections(), 1);
    assert.equal(await h.hostExit(0), null, 'the first host still runs');
  });

  it('after kill -9 a new start takes the folder over, and a further start defers to it', async () => {
    await h.killHost();
    await waitFor('the killed host to leave the link', async () => (await hostConnections()) === 0, {
      timeoutMs: 10_000,
    });
    const next = startHost();
    started.push(next);
    await waitFor('the new host to connect', async () => (await hostConnections()) === 1, {
      timeoutMs: 30_000,
      describe: async () => next.output().slice(-2000),
    });
    assert.equal(await exitWithin(next, 0), 'running');

    const third = startHost();
    started.push(third);
    assert.equal(await exitWithin(third, 20_000), 0, third.output());
    assert.equal(await exitWithin(next, 0), 'running', 'the lock holder keeps running');
  });

  it('"2" ends the host with exit code 0 and its store closed', async () => {
    await h.sendToHost('2');
    const running = started[1];
    assert.equal(await exitWithin(running, 15_000), 0, running.output());
    // A cleanly closed store leaves no write-ahead log behind.
    const store = join(h.hostDir, 'lumora_store');
    assert.ok(existsSync(join(store, 'store.db')));
    assert.ok(!existsSync(join(store, 'store.db-wal')), 'the store was closed');
    assert.ok(!existsSync(join(h.hostDir, 'lumora.lock')), 'the lock was released');
  });
});
