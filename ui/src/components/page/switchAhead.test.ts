import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
import { definePage, type PageDefinition } from './definition';
import { knowPages, switchAhead } from './switchAhead';

let fake: FakeHost;
beforeEach(() => {
  fake = new FakeHost();
  setHostBackend(fake);
});
afterEach(() => setHostBackend(null));

const page = (path: string, ahead?: () => void): PageDefinition =>
  definePage({
    name: path,
    path,
    layout: { width: 300, height: 200, center: true },
    titleBar: null,
    load: () => Promise.reject(new Error('not loaded here')),
    ...(ahead ? { ahead } : {}),
  });

const settle = async () => {
  for (let i = 0; i < 5; i++) await Promise.resolve();
};

describe('switchAhead', () => {
  it("starts the coming page's first request before asking for its layout; nothing for a route without a page", async () => {
    const order: string[] = [];
    fake.handle('window.setSize', () => {
      order.push('setSize');
      return null;
    });
    knowPages([page('/with', () => order.push('request')), page('/without')]);
    switchAhead('/with');
    await settle();
    expect(order).toEqual(['request', 'setSize']);
    expect(fake.window).toMatchObject({ centered: 1 });

    switchAhead('/unknown');
    await settle();
    expect(fake.calls.filter((c) => c.name === 'window.setSize')).toHaveLength(1);
  });

  it('sizes the window even when starting the request throws', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    knowPages([
      page('/broken', () => {
        throw new Error('no');
      }),
    ]);
    switchAhead('/broken');
    await settle();
    expect(fake.window).toMatchObject({ width: 300, height: 200, centered: 1 });
  });
});
