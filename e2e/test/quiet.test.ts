// A program that waits beside the presentation program all day: with its
// windows hidden, the signed-out status watchers send no echo probe; a window
// the add-in shows probes at once and then every 5 seconds, and stops again
// when it is hidden.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { Harness } from '../src/harness.js';
import { serviceMark, serviceRequests, waitForServiceRequest } from '../src/material.js';

let h: Harness;

// Two probe periods and a little more.
const QUIET_SPELL_MS = 11_000;

describe('status watchers of hidden windows', () => {
  before(async () => {
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
  });

  it('probe the echo endpoint only while their window is shown', async () => {
    let since = await serviceMark(h);
    await sleep(QUIET_SPELL_MS);
    assert.deepEqual(await serviceRequests(h, 'echo', since), [], 'hidden windows sent echo probes');

    since = await serviceMark(h);
    await h.sendToHost('00');
    await h.waitForVisibility('main', 'visible');
    await waitForServiceRequest(h, 'echo', () => true, { since, timeoutMs: 4_000 });
    await sleep(QUIET_SPELL_MS);
    const whileShown = await serviceRequests(h, 'echo', since);
    assert.ok(whileShown.length >= 3, `a shown window probes every 5 s (got ${whileShown.length})`);

    await h.sendToHost('1');
    await h.waitForVisibility('main', 'hidden', 15_000);
    await sleep(1_000); // a probe already on its way may still land
    since = await serviceMark(h);
    await sleep(QUIET_SPELL_MS);
    assert.deepEqual(await serviceRequests(h, 'echo', since), [], 'the window probed again once hidden');
  });
});
