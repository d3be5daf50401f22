import { afterEach, describe, expect, it, vi } from 'vitest';
import { probeEcho } from './Detector';
import { readTokenResult } from './MyDetector';

afterEach(() => vi.unstubAllGlobals());

describe('token check answer', () => {
  it.each([
    [{ data: { result: true } }, true],
    [{ data: { result: 'True' } }, true],
    [{ data: { result: ' TRUE ' } }, true],
    [{ data: { result: false } }, false],
    [{ data: { result: 'false' } }, false],
    [{ data: { result: 'FALSE' } }, false],
    [{ data: { result: 1 } }, null],
    [{ data: { result: 'yes' } }, null],
    [{ data: {} }, null],
    [{ code: 0 }, null],
    [{ data: 'true' }, null],
    [null, null],
    ['true', null],
  ])('%j reads as %s', (body, expected) => {
    expect(readTokenResult(body)).toBe(expected);
  });
});

describe('echo probe', () => {
  it('is online for any answer with a status and offline when the request fails', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.resolve(new Response(null, { status: 503 }))),
    );
    expect(await probeEcho('http://echo.test/')).toBe(true);
    vi.stubGlobal(
      'fetch',
      vi.fn(() => Promise.reject(new TypeError('Failed to fetch'))),
    );
    expect(await probeEcho('http://echo.test/')).toBe(false);
  });

  it('gives up after its time-out', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.stubGlobal(
      'fetch',
      vi.fn(
        (_url: string, init: RequestInit) =>
          new Promise((_, reject) => init.signal?.addEventListener('abort', () => reject(new Error('aborted')))),
      ),
    );
    const result = probeEcho('http://echo.test/', 5000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await result).toBe(false);
    vi.useRealTimers();
  });
});
