// The shared contract cases (contract/cases.json) against the in-memory fake
// the page tests run on. The host's suite runs the same cases against the real
// commands (host/tests/contract_cases_test.cpp), so the fake answers as the
// host does.

import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { FakeHost } from './fake';
import { HostError, type BridgeCallName, type CallArgs } from './types';

interface Step {
  call: string;
  args: Record<string, unknown>;
  result?: unknown;
  error?: string;
  events?: { event: string; payload: unknown }[];
}
interface Case {
  name: string;
  window?: string;
  steps: Step[];
}

const { cases } = JSON.parse(readFileSync(join(__dirname, '../../../contract/cases.json'), 'utf8')) as {
  cases: Case[];
};

describe('the fake host against the contract cases', () => {
  it('has cases to run', () => {
    expect(cases.length).toBeGreaterThan(0);
  });

  it.each(cases.map((c) => [c.name, c] as const))('%s', async (_name, c) => {
    const fake = new FakeHost({ label: c.window ?? 'main' });
    const heard: { event: string; payload: unknown }[] = [];
    fake.subscribe((event, payload) => heard.push({ event, payload }));
    for (const step of c.steps) {
      const where = `${step.call} ${JSON.stringify(step.args)}`;
      heard.length = 0;
      // Names outside the table are sent on purpose: the fake must refuse them as the host does.
      const call = fake.call(step.call as BridgeCallName, step.args as CallArgs<BridgeCallName>);
      if (step.error !== undefined) {
        const refused = await call.then(
          (value: unknown) => ({ answered: value }),
          (err: unknown) => err,
        );
        expect(refused, where).toBeInstanceOf(HostError);
        expect((refused as HostError).message, where).toBe(step.error);
      } else {
        expect(await call, where).toEqual(step.result);
      }
      expect(heard, where).toEqual(step.events ?? []);
    }
  });
});
