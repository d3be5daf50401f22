import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import { usePagedList, type Page, type PagedList } from './usePagedList';

/** A listing whose replies the test releases one by one, in any order. */
class Pending {
  calls: { criteria: string; page: number; resolve: (p: Page<string>) => void; reject: (e: Error) => void }[] = [];
  fetch = (criteria: string, page: number) =>
    new Promise<Page<string>>((resolve, reject) => this.calls.push({ criteria, page, resolve, reject }));
  answer(index: number, items: string[], hasMore = true): Promise<void> {
    return act(async () => {
      this.calls[index]!.resolve({ items, hasMore });
    });
  }
}

let list: PagedList<string>;
let pending: Pending;

function Probe({ criteria, enabled = true }: { criteria: string; enabled?: boolean }) {
  list = usePagedList({ criteria, fetchPage: pending.fetch, enabled });
  return null;
}

beforeEach(() => {
  pending = new Pending();
  setHostBackend(new FakeHost());
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  setHostBackend(null);
});

describe('usePagedList', () => {
  it('loads page 1, then appends the next pages until there are no more', async () => {
    render(<Probe criteria="cells" />);
    expect(pending.calls.map((c) => [c.criteria, c.page])).toEqual([['cells', 1]]);
    expect(list.loading).toBe(true);
    await pending.answer(0, ['a', 'b']);
    expect(list).toMatchObject({ items: ['a', 'b'], page: 1, loading: false, hasMore: true });

    act(() => list.loadMore());
    act(() => list.loadMore()); // a second scroll event while loading asks nothing more
    expect(pending.calls.map((c) => c.page)).toEqual([1, 2]);
    await pending.answer(1, ['c'], false);
    expect(list.items).toEqual(['a', 'b', 'c']);
    act(() => list.loadMore());
    expect(pending.calls).toHaveLength(2);
  });

  it('starts again at page 1 when the criteria change, dropping the stale reply', async () => {
    const view = render(<Probe criteria="cells" />);
    view.rerender(<Probe criteria="virus" />);
    expect(pending.calls.map((c) => [c.criteria, c.page])).toEqual([
      ['cells', 1],
      ['virus', 1],
    ]);
    // The newer search answers first; the older one's late reply must not overwrite it.
    await pending.answer(1, ['v1']);
    await pending.answer(0, ['c1', 'c2']);
    expect(list.items).toEqual(['v1']);
    expect(list.loading).toBe(false);
  });

  it('drops a next-page reply that arrives after a reload', async () => {
    render(<Probe criteria="cells" />);
    await pending.answer(0, ['a']);
    act(() => list.loadMore());
    act(() => list.reload());
    await pending.answer(2, ['fresh']);
    await pending.answer(1, ['stale page 2']);
    expect(list.items).toEqual(['fresh']);
  });

  it('keeps what it had on a failure and retries the failed page', async () => {
    render(<Probe criteria="cells" />);
    await pending.answer(0, ['a']);
    act(() => list.loadMore());
    await act(async () => pending.calls[1]!.reject(new Error('offline')));
    expect(list.error?.message).toBe('offline');
    expect(list.items).toEqual(['a']);
    act(() => list.loadMore()); // no automatic retry from scrolling after a failure
    expect(pending.calls).toHaveLength(2);
    act(() => list.retry());
    expect(pending.calls.map((c) => c.page)).toEqual([1, 2, 2]);
    await pending.answer(2, ['b'], false);
    expect(list).toMatchObject({ items: ['a', 'b'], error: null, hasMore: false });
  });

  it.each([
    ['the first page', 0],
    ['a next page', 1],
  ])('ignores a failure of %s of the old criteria that arrives after they changed', async (_what, oldCall) => {
    const view = render(<Probe criteria="cells" />);
    if (oldCall === 1) {
      await pending.answer(0, ['a']);
      act(() => list.loadMore());
    }
    view.rerender(<Probe criteria="virus" />);
    const fresh = pending.calls.length - 1;
    await pending.answer(fresh, ['v1']);
    await act(async () => pending.calls[oldCall]!.reject(new Error('offline')));
    expect(list).toMatchObject({ items: ['v1'], error: null, loading: false });
    // Paging goes on for the new criteria.
    act(() => list.loadMore());
    expect(pending.calls.at(-1)).toMatchObject({ criteria: 'virus', page: 2 });
    await pending.answer(pending.calls.length - 1, ['v2'], false);
    expect(list.items).toEqual(['v1', 'v2']);
  });

  it('loads nothing while disabled', async () => {
    const view = render(<Probe criteria="cells" enabled={false} />);
    expect(pending.calls).toEqual([]);
    view.rerender(<Probe criteria="cells" enabled />);
    expect(pending.calls).toHaveLength(1);
  });
});
