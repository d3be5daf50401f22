import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../../host';
import type { PageDefinition } from './definition';
import { knowPages, routeTarget, switchAhead } from './pageTable';

beforeEach(() => setHostBackend(new FakeHost()));
afterEach(() => setHostBackend(null));

const page = (path: string, ahead?: () => void): PageDefinition => ({
  name: path,
  path,
  window: 'main',
  layout: { width: 300, height: 200, center: true },
  titleBar: null,
  load: () => Promise.reject(new Error('not loaded here')),
  ...(ahead ? { ahead } : {}),
});

describe('switchAhead', () => {
  it("starts the coming page's first request, each switch; nothing for a page without one or a route without a page", () => {
    const started: string[] = [];
    knowPages([page('/with', () => started.push('/with')), page('/without')]);
    switchAhead('/with');
    switchAhead('/without');
    switchAhead('/unknown');
    switchAhead('/with');
    expect(started).toEqual(['/with', '/with']);
  });

  it('a request that cannot start is logged, and the switch goes on', () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    knowPages([
      page('/broken', () => {
        throw new Error('no');
      }),
    ]);
    expect(() => switchAhead('/broken')).not.toThrow();
    expect(logged).toHaveBeenCalled();
  });
});

describe('routeTarget', () => {
  it.each([
    // route, window, path switched to
    ['/known', 'main', '/known'],
    ['/known', 'secondary', '/known'],
    ['/does-not-exist', 'main', '/4'],
    ['/https://evil.example/', 'secondary', '/about'],
    ['//evil.example', 'main', '/4'],
    ['/', 'secondary', '/about'],
    ['/KNOWN', 'main', '/4'],
  ] as const)('%s in the %s window goes to %s', (route, window, path) => {
    knowPages([page('/known')]);
    expect(routeTarget(route, window)).toBe(path);
  });
});
