import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import { useBusyFlag } from './useBusyFlag';
import { SingleFlight, useSingleFlight } from './useSingleFlight';
import { useSingleRun } from './useSingleRun';

/** A promise the test settles by hand. */
function pending<T = void>() {
  let resolve!: (value: T) => void;
  let reject!: (err: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

describe('SingleFlight', () => {
  it('drops starts while a task runs, lands when it settles either way, and passes on the result', async () => {
    const changes: boolean[] = [];
    const flight = new SingleFlight((b) => changes.push(b));
    const first = pending<string>();
    const task = vi.fn(() => first.promise);

    const a = flight.run(task);
    const b = flight.run(task);
    expect(task).toHaveBeenCalledTimes(1);
    expect(flight.busy).toBe(true);
    await expect(b).resolves.toBeUndefined();
    first.resolve('done');
    await expect(a).resolves.toBe('done');
    expect(flight.busy).toBe(false);

    const failing = flight.run(() => Promise.reject(new Error('refused')));
    await expect(failing).rejects.toThrow('refused');
    expect(flight.busy).toBe(false);
    await expect(flight.run(() => Promise.resolve(3))).resolves.toBe(3);
    expect(changes).toEqual([true, false, true, false, true, false]);
  });

  it('holds between begin and end for actions that settle elsewhere', () => {
    const flight = new SingleFlight();
    expect(flight.begin()).toBe(true);
    expect(flight.begin()).toBe(false);
    flight.end();
    flight.end();
    expect(flight.begin()).toBe(true);
  });
});

describe('useSingleFlight and useSingleRun', () => {
  it.each([
    ['useSingleFlight', () => useSingleFlight().run],
    ['useSingleRun', () => useSingleRun()[1]],
  ])('%s: a double press in one tick runs the task once', async (_, use) => {
    const { result } = renderHook(use);
    const gate = pending();
    const task = vi.fn(() => gate.promise);
    let both!: Promise<unknown>;
    act(() => {
      const run = result.current as (t: () => Promise<void>) => Promise<unknown>;
      both = Promise.all([run(task), run(task)]);
    });
    expect(task).toHaveBeenCalledTimes(1);
    await act(async () => {
      gate.resolve();
      await both;
    });
    const again = vi.fn(() => Promise.resolve());
    await act(async () => {
      await (result.current as (t: () => Promise<void>) => Promise<unknown>)(again);
    });
    expect(again).toHaveBeenCalledTimes(1);
  });

  it('shows busy while the flight is up', async () => {
    const { result } = renderHook(() => useSingleFlight());
    const gate = pending();
    let run!: Promise<unknown>;
    act(() => {
      run = result.current.run(() => gate.promise);
    });
    expect(result.current.busy).toBe(true);
    await act(async () => {
      gate.resolve();
      await run;
    });
    expect(result.current.busy).toBe(false);
  });
});

describe('useBusyFlag', () => {
  afterEach(() => {
    setHostBackend(null);
    vi.useRealTimers();
  });

  it('refuses a second set(true) until cleared or timed out', () => {
    setHostBackend(new FakeHost());
    vi.useFakeTimers();
    const { result } = renderHook(() => useBusyFlag('test', 1000));
    let answers: boolean[] = [];
    act(() => {
      answers = [result.current.set(true), result.current.set(true)];
    });
    expect(answers).toEqual([true, false]);
    expect(result.current.on).toBe(true);
    act(() => result.current.clear());
    expect(result.current.on).toBe(false);
    act(() => {
      answers = [result.current.set(true)];
    });
    expect(answers).toEqual([true]);
    act(() => {
      vi.advanceTimersByTime(1000);
    });
    expect(result.current.on).toBe(false);
    act(() => {
      answers = [result.current.set(true)];
    });
    expect(answers).toEqual([true]);
  });
});
