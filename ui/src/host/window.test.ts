import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { currentWindow, FakeHost, fs, setHostBackend } from './index';

let fake: FakeHost;

beforeEach(() => {
  fake = new FakeHost();
  setHostBackend(fake);
});
afterEach(() => setHostBackend(null));

describe('close interception', () => {
  it('holds the window open while a handler is registered and releases it after the last one', async () => {
    const win = currentWindow();
    const first = vi.fn();
    const second = vi.fn();
    const stopFirst = win.onCloseRequested(first);
    const stopSecond = win.onCloseRequested(second);
    await vi.waitFor(() => expect(fake.window.interceptClose).toBe(true));

    await win.close();
    expect(fake.window.closed).toBe(false);
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(1);

    stopFirst();
    stopFirst(); // a second call must not release the other handler's hold
    await Promise.resolve();
    expect(fake.callsTo('window.interceptClose')).toEqual([{ value: true }]);
    fake.requestClose();
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);

    stopSecond();
    await vi.waitFor(() => expect(fake.window.interceptClose).toBe(false));
    fake.requestClose();
    expect(second).toHaveBeenCalledTimes(2);
    expect(fake.window.closed).toBe(true);
  });
});

describe('files', () => {
  it('round-trips binary data through base64 unchanged', async () => {
    const bytes = new Uint8Array(70000).map((_, i) => (i * 7) % 256);
    await fs.writeFile('/tmp/a.bin', bytes);
    expect(await fs.readFile('/tmp/a.bin')).toEqual(bytes);
    await expect(fs.readFile('/tmp/missing')).rejects.toThrow('no such file: /tmp/missing');
  });
});
