import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend } from '../../host';
import { probeEcho } from './Detector';
import { readTokenResult } from './MyDetector';

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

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
  let fake: FakeHost;
  beforeEach(() => {
    fake = new FakeHost();
    setHostBackend(fake);
    vi.spyOn(console, 'warn').mockImplementation(() => {});
  });

  it('goes through the host and is online for any answer with a status, offline when the request fails', async () => {
    fake.handle('http.fetch', () => ({ status: 503, headers: {}, body: '' }));
    expect(await probeEcho('http://echo.test/')).toBe(true);
    expect(fake.callsTo('http.fetch')).toEqual([
      expect.objectContaining({ url: 'http://echo.test/', method: 'GET', headers: {}, responseType: 'text' }),
    ]);
    fake.handle('http.fetch', () => {
      throw new HostError('Connection refused', 'http.fetch');
    });
    expect(await probeEcho('http://echo.test/')).toBe(false);
  });

  it('gives up after its time-out and cancels the request', async () => {
    vi.useFakeTimers();
    fake.handle('http.fetch', () => new Promise(() => {}));
    fake.handle('http.abort', () => true);
    const result = probeEcho('http://echo.test/', 5000);
    await vi.advanceTimersByTimeAsync(5000);
    expect(await result).toBe(false);
    const [request] = fake.callsTo('http.fetch') as { progressId: string }[];
    expect(fake.callsTo('http.abort')).toEqual([{ progressId: request?.progressId }]);
    vi.useRealTimers();
  });
});
