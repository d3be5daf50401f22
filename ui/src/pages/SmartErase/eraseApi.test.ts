import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../../host';
import { ERASE_STATUS_NOTICES, EraseNoReply, judgeEraseReply, NETWORK_ERROR, requestErase } from './eraseApi';

const ok = (data: unknown): string => JSON.stringify({ code: 0, message: '', data });

describe('judgeEraseReply', () => {
  it.each([
    [413, 'Image is too large. Please upload a smaller image.'],
    [400, 'Bad request. Please try again.'],
    [401, ERASE_STATUS_NOTICES[401]],
    [429, 'Too many requests. Please try again later.'],
    [500, 'Internal server error. Please try again later.'],
  ])('status %i shows its own notice whatever the body says', (status, key) => {
    expect(judgeEraseReply(status, ok({ state: 1, image: 'iVBOR' }))).toEqual({ ok: false, key });
  });

  it.each([
    ['success', 200, ok({ state: 1, state_detail: '', image: 'iVBORw0KGgo=' }), { ok: true, image: 'iVBORw0KGgo=' }],
    ['a JPEG result', 200, ok({ state: 1, image: '/9j/4AAQ' }), { ok: true, image: '/9j/4AAQ' }],
    // statuses without a notice of their own go on to the envelope
    ['success under another status', 201, ok({ state: 1, image: 'iVBOR' }), { ok: true, image: 'iVBOR' }],
    [
      'a refusal',
      200,
      ok({ state: 0, state_detail: 'No area was marked.', image: '' }),
      { ok: false, text: 'No area was marked.' },
    ],
    ['a refusal under 403', 403, ok({ state: 2, state_detail: 'Quota used up' }), { ok: false, text: 'Quota used up' }],
    ['a refusal without words', 200, ok({ state: 0, state_detail: '' }), { ok: false, key: NETWORK_ERROR }],
    ['a body that is not JSON', 502, '<html>Bad gateway</html>', { ok: false, key: NETWORK_ERROR }],
    ['an empty body', 200, '', { ok: false, key: NETWORK_ERROR }],
    ['no data', 200, JSON.stringify({ code: 0 }), { ok: false, key: NETWORK_ERROR }],
    ['no state', 200, ok({ image: 'iVBOR' }), { ok: false, key: NETWORK_ERROR }],
    ['success without an image', 200, ok({ state: 1 }), { ok: false, key: NETWORK_ERROR }],
    [
      'success with a prefixed image',
      200,
      ok({ state: 1, image: 'data:image/png;base64,iVBOR' }),
      { ok: false, key: NETWORK_ERROR },
    ],
    ['a JSON null', 200, 'null', { ok: false, key: NETWORK_ERROR }],
  ])('%s', (_name, status, body, expected) => {
    expect(judgeEraseReply(status, body)).toEqual(expected);
  });
});

describe('requestErase', () => {
  let fake: FakeHost;
  let reply: (req: HttpRequest) => HttpResponse | Promise<HttpResponse>;
  beforeEach(() => {
    fake = new FakeHost({ config: { accountBase: 'http://acc.test/account' } });
    setHostBackend(fake);
    reply = () => ({ status: 200, headers: {}, body: ok({ state: 1, image: 'iVBOR' }) });
    fake.handle('http.fetch', (req) => reply(req));
  });
  afterEach(() => {
    vi.useRealTimers();
    setHostBackend(null);
  });

  it('posts picture and mask with the token and no language header', async () => {
    expect(await requestErase('IMG', 'MASK', 'tok-1')).toEqual({ ok: true, image: 'iVBOR' });
    expect(fake.callsTo('http.fetch')).toEqual([
      {
        url: 'http://acc.test/account/profiles/call_ai_erase_api',
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: 'Token tok-1' },
        body: { type: 'json', json: { image: 'IMG', mask: 'MASK' } },
        responseType: 'text',
      },
    ]);
  });

  it('fails with EraseNoReply when the request fails', async () => {
    reply = () => {
      throw new HostError('connection refused', 'http.fetch');
    };
    await expect(requestErase('I', 'M', '')).rejects.toThrow(EraseNoReply);
  });

  it('gives up after 20 seconds and ignores a later reply', async () => {
    vi.useFakeTimers();
    let answer: (r: HttpResponse) => void = () => {};
    reply = () => new Promise<HttpResponse>((resolve) => (answer = resolve));
    const result = requestErase('I', 'M', 't');
    const outcome = result.then(
      () => 'replied',
      (err: unknown) => (err instanceof EraseNoReply ? 'no reply' : 'other'),
    );
    await vi.advanceTimersByTimeAsync(19_999);
    answer({ status: 200, headers: {}, body: 'late' }); // arrives, but is it in time?
    await vi.advanceTimersByTimeAsync(0);
    expect(await outcome).toBe('replied');

    const slow = requestErase('I', 'M', 't');
    const slowOutcome = slow.then(
      () => 'replied',
      (err: unknown) => (err instanceof EraseNoReply ? 'no reply' : 'other'),
    );
    await vi.advanceTimersByTimeAsync(20_000);
    answer({ status: 200, headers: {}, body: ok({ state: 1, image: 'iVBOR' }) });
    expect(await slowOutcome).toBe('no reply');
  });
});
