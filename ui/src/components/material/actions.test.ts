import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
import { insertMaterial } from './actions';

let fake: FakeHost;
beforeEach(() => {
  fake = new FakeHost({ config: { materialBase: 'http://mtl.test' } });
  fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{"code":0,"data":{}}' }));
  setHostBackend(fake);
});
afterEach(() => setHostBackend(null));

describe('insertMaterial', () => {
  it('appends the size to a file address that already holds a query, and counts the download', async () => {
    const send = vi.fn();
    const setBusy = vi.fn();
    await insertMaterial(
      { id: 4, actual_paths: ['p', 'http://cdn.test/f.png?token=abc'] },
      { width: 300, height: 200 },
      { send, setBusy, refreshProfile: () => Promise.resolve() },
    );
    expect(send.mock.calls).toEqual([['07http://cdn.test/f.png?token=abc?width=300&height=200']]);
    expect(setBusy.mock.calls).toEqual([[true]]);
    await vi.waitFor(() =>
      expect(fake.callsTo('http.fetch')).toEqual([
        expect.objectContaining({ method: 'POST', url: 'http://mtl.test/increment_download_count?id=4' }),
      ]),
    );
  });

  it.each([
    ['the profile refresh fails', { id: 1, actual_paths: ['p', 'f'] }, () => Promise.reject(new Error('Fetch failed'))],
    ['the record has only a preview', { id: 2, url: 'u' }, () => Promise.resolve()],
  ])('sends nothing and clears the overlay when %s', async (_, material, refreshProfile) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const send = vi.fn();
    const setBusy = vi.fn();
    await insertMaterial(material, null, { send, setBusy, refreshProfile });
    expect(send).not.toHaveBeenCalled();
    expect(setBusy.mock.calls).toEqual([[true], [false]]);
  });
});

describe('insertMaterial under the page busy flag', () => {
  it('a second press while the first insertion is under way sends nothing and counts nothing', async () => {
    let on = false;
    const setBusy = (busy: boolean): boolean => {
      if (busy && on) return false;
      on = busy;
      return true;
    };
    const send = vi.fn();
    const ctx = { send, setBusy, refreshProfile: () => Promise.resolve() };
    const material = { id: 9, actual_paths: ['p', 'http://cdn.test/f.png'] };
    await Promise.all([
      insertMaterial(material, { width: 1, height: 1 }, ctx),
      insertMaterial(material, { width: 1, height: 1 }, ctx),
    ]);
    // the overlay stays on until the add-in's answer: a later press is dropped too
    await insertMaterial(material, { width: 1, height: 1 }, ctx);
    expect(send).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(fake.callsTo('http.fetch')).toHaveLength(1));
  });
});

describe('the size sent with an insertion', () => {
  /** Pictures the stand-in image loader can read, by address, with their natural size. */
  let readable: Record<string, [number, number]> = {};
  class StandInImage {
    naturalWidth = 0;
    naturalHeight = 0;
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    set src(url: string) {
      setTimeout(() => {
        const size = readable[url];
        if (!size) return this.onerror?.();
        [this.naturalWidth, this.naturalHeight] = size;
        this.onload?.();
      });
    }
  }
  beforeEach(() => {
    readable = {};
    vi.stubGlobal('Image', StandInImage);
    document.getElementById('myMessageWrapper')?.remove();
  });
  afterEach(() => vi.unstubAllGlobals());

  const record = { id: 5, actual_paths: ['http://cdn.test/p.png', 'http://cdn.test/f.png'] };
  it.each([
    ['the record carries one', { ...record, width: 640, height: 480 }, {}, '?width=640&height=480'],
    ['the preview loads', record, { 'http://cdn.test/p.png': [300, 200] }, '?width=300&height=200'],
    ['only the file loads', record, { 'http://cdn.test/f.png': [1024, 768] }, '?width=1024&height=768'],
  ] as const)('with no preview size yet, when %s', async (_, material, pictures, query) => {
    readable = { ...pictures } as Record<string, [number, number]>;
    const send = vi.fn();
    await insertMaterial(material, null, { send, setBusy: vi.fn(), refreshProfile: () => Promise.resolve() });
    expect(send.mock.calls).toEqual([[`07http://cdn.test/f.png${query}`]]);
  });

  it('refuses with a notice, never a zero size, when no size can be found', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const send = vi.fn();
    const setBusy = vi.fn();
    await insertMaterial(record, null, { send, setBusy, refreshProfile: () => Promise.resolve() });
    expect(send).not.toHaveBeenCalled();
    expect(setBusy.mock.calls).toEqual([[true], [false]]);
    await vi.waitFor(() => expect(document.body.textContent).toContain('无法得知这张图片的尺寸'));
    // Nothing went in, so nothing is counted.
    expect(fake.callsTo('http.fetch')).toEqual([]);
  });
});
