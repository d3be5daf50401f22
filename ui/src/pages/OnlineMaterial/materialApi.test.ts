import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend, type HttpRequest } from '../../host';
import {
  filterQuery,
  listingAttempt,
  ListingTimeout,
  listingQuery,
  parseCategoryTree,
  prefetchCategories,
  raceWithReissue,
  takeCategories,
  type Attempt,
} from './materialApi';

describe('listing query', () => {
  it.each([
    [[['subjects', 'LIFE']], 'subjects=LIFE'],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', 'L_P'],
      ],
      'subjects=LIFE&categories=L_P',
    ],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', ''],
      ],
      'subjects=LIFE',
    ],
    [
      [
        ['categories', 'L_P'],
        ['subjects', 'LIFE'],
      ],
      'categories=L_P&subjects=LIFE',
    ],
    [
      [
        ['subjects', 'LIFE'],
        ['categories', 'a&b=c'],
      ],
      'subjects=LIFE&categories=a%26b%3Dc',
    ],
  ] as [[string, string][], string][])('%j -> %s', (params, query) => {
    expect(listingQuery(params)).toBe(query);
  });

  it('puts the subject first and the category after it', () => {
    expect(filterQuery('L_CT')).toBe('subjects=LIFE&categories=L_CT');
    expect(filterQuery('')).toBe('subjects=LIFE');
  });
});

describe('parseCategoryTree', () => {
  it('reads codes, labels up to a further comma, nesting and order', () => {
    const tree = parseCategoryTree({
      'L_P,Proteins': ['L_P_E,Enzymes,more', 'bad-no-label'],
      'L_CT,Cells': { 'L_CT_C,Cells': ['L_CT_C_N,Neurons'] },
      'L_Q,Odd': 7,
    });
    expect(tree.map((n) => [n.code, n.label])).toEqual([
      ['L_P', 'Proteins'],
      ['L_CT', 'Cells'],
      ['L_Q', 'Odd'],
    ]);
    expect(tree[0]!.children.map((c) => [c.code, c.label])).toEqual([
      ['L_P_E', 'Enzymes'],
      ['bad-no-label', 'bad-no-label'],
    ]);
    expect(tree[1]!.children[0]!.children[0]!.code).toBe('L_CT_C_N');
    expect(parseCategoryTree(['not', 'an object'])).toEqual([]);
  });
});

describe('raceWithReissue', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    setHostBackend(new FakeHost());
  });
  afterEach(() => {
    vi.useRealTimers();
    setHostBackend(null);
  });

  /** Requests answering after `delays[n]` ms (the last delay for later ones), each recording its abort. */
  function slowService(delays: number[]) {
    const started: number[] = [];
    const aborted: number[] = [];
    const start = (): Attempt<string> => {
      const n = started.push(Date.now());
      const delay = delays[Math.min(n, delays.length) - 1]!;
      return {
        reply: new Promise<string>((resolve) => setTimeout(() => resolve(`reply ${n}`), delay)),
        abort: () => aborted.push(n),
      };
    };
    return { start, started, aborted };
  }

  it('asks again every 3 seconds, aborting each late request, until a reply comes in time', async () => {
    const s = slowService([5000, 5000, 0]);
    const result = raceWithReissue(s.start, () => true, 3000);
    await vi.advanceTimersByTimeAsync(6001);
    await expect(result).resolves.toBe('reply 3');
    expect(s.started.length).toBe(3);
    expect(s.started[1]! - s.started[0]!).toBe(3000);
    expect(s.aborted).toEqual([1, 2]);
  });

  it('gives up after the allowed tries with the error the listing shows', async () => {
    const s = slowService([60000]);
    const result = raceWithReissue(s.start, () => true, 3000, 4);
    const failed = expect(result).rejects.toBeInstanceOf(ListingTimeout);
    await vi.advanceTimersByTimeAsync(4 * 3000 + 1);
    await failed;
    expect(s.started.length).toBe(4);
    // Every request it started is stopped: none is left running on the service.
    expect(s.aborted).toEqual([1, 2, 3, 4]);
  });

  it('stops when the listing is no longer wanted', async () => {
    let wanted = true;
    const s = slowService([60000]);
    const result = raceWithReissue(s.start, () => wanted, 3000);
    await vi.advanceTimersByTimeAsync(3000);
    wanted = false;
    await vi.advanceTimersByTimeAsync(3000);
    await expect(result).resolves.toBeNull();
    expect(s.started.length).toBe(2);
  });

  it('passes a failure on', async () => {
    await expect(
      raceWithReissue(
        () => ({ reply: Promise.reject(new Error('down')), abort: () => undefined }),
        () => true,
      ),
    ).rejects.toThrow('down');
  });

  it('names each listing request and cancels that one through the host', async () => {
    const fake = new FakeHost({ config: { materialBase: 'http://mtl.test/material' } });
    setHostBackend(fake);
    const sent: HttpRequest[] = [];
    const aborted: string[] = [];
    fake.handle('http.fetch', (req: HttpRequest) => {
      sent.push(req);
      return new Promise(() => undefined);
    });
    fake.handle('http.abort', ({ progressId }: { progressId: string }) => {
      aborted.push(progressId);
      return true;
    });
    const first = listingAttempt('http://mtl.test/material/released_mtls/?subjects=LIFE');
    const second = listingAttempt('http://mtl.test/material/released_mtls/?subjects=LIFE');
    await vi.advanceTimersByTimeAsync(0);
    first.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.map((r) => r.progressId)).toHaveLength(2);
    expect(sent[0]!.progressId).not.toBe(sent[1]!.progressId);
    expect(aborted).toEqual([sent[0]!.progressId]);
    void second;
  });
});

describe('category tree asked for ahead of the visit', () => {
  let asked = 0;
  let answers: (() => { status: number; headers: Record<string, string>; body: string })[] = [];
  beforeEach(() => {
    asked = 0;
    answers = [];
    const fake = new FakeHost({ config: { materialBase: 'http://mtl.test/material' } });
    fake.handle('http.fetch', () => {
      asked += 1;
      const answer = answers.shift();
      if (!answer) throw new Error('no answer left');
      return answer();
    });
    setHostBackend(fake);
  });
  afterEach(() => setHostBackend(null));

  const tree = (label: string) => () => ({
    status: 200,
    headers: {},
    body: JSON.stringify({ [`L_P,${label}`]: [] }),
  });

  it('the visit takes the early answer once; later asks go to the service', async () => {
    answers.push(tree('early'), tree('later'));
    await prefetchCategories();
    // A second prefetch before the visit asks nothing more.
    await prefetchCategories();
    expect(asked).toBe(1);
    expect((await takeCategories()).map((n) => n.label)).toEqual(['early']);
    expect((await takeCategories()).map((n) => n.label)).toEqual(['later']);
    expect(asked).toBe(2);
  });

  it('forgets an early ask that failed: the visit asks again', async () => {
    answers.push(() => ({ status: 500, headers: {}, body: 'down' }), tree('visit'));
    await expect(prefetchCategories()).rejects.toThrow();
    expect((await takeCategories()).map((n) => n.label)).toEqual(['visit']);
    expect(asked).toBe(2);
  });
});
