import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import { message } from '../notices';
import i18n from '../i18n';
import { provideToken, withQuery } from './client';
import { FetchData } from './request';

let fake: FakeHost;
let token: string;
let sent: HttpRequest[];
let reply: () => HttpResponse | Promise<HttpResponse>;

beforeEach(async () => {
  fake = new FakeHost({ config: { accountBase: 'http://acc.test', materialBase: 'http://mtl.test' } });
  setHostBackend(fake);
  sent = [];
  reply = () => ({ status: 200, headers: {}, body: '{"code":0,"data":{"ok":1}}' });
  fake.handle('http.fetch', (req) => {
    sent.push(req);
    return reply();
  });
  token = '';
  provideToken(() => token);
  await i18n.changeLanguage('zh');
});
afterEach(() => setHostBackend(null));

describe('withQuery', () => {
  it.each([
    ['/a/', { q: 'x y', n: 2 }, '/a/?q=x%20y&n=2'],
    ['/a/?page=1', { q: '&=?' }, '/a/?page=1&q=%26%3D%3F'],
    ['/a/?page=1', {}, '/a/?page=1'],
    ['/a/', undefined, '/a/'],
    ['/a/', { 'k y': '中', skip: undefined }, '/a/?k%20y=%E4%B8%AD'],
  ])('%s + %j -> %s', (url, data, expected) => {
    expect(withQuery(url, data)).toBe(expected);
  });
});

describe('FetchData', () => {
  it('puts GET and DELETE fields in the query and sends the other methods a JSON body', async () => {
    await FetchData('/materials/?page=2', { keyword: 'cell wall' }, 'GET', true);
    await FetchData('/folders/', { id: 7 }, 'DELETE');
    await FetchData('/profiles/', { nickname: 'n' }, 'POST');
    expect(sent.map((r) => [r.method, r.url, r.body])).toEqual([
      ['GET', 'http://mtl.test/materials/?page=2&keyword=cell%20wall', undefined],
      ['DELETE', 'http://acc.test/folders/?id=7', undefined],
      ['POST', 'http://acc.test/profiles/', { type: 'json', json: { nickname: 'n' } }],
    ]);
  });

  it('sends "Token " alone when signed out, the token when signed in, and the current language', async () => {
    await FetchData('/x/');
    token = 'tok123';
    await i18n.changeLanguage('en');
    await FetchData('/x/');
    expect(sent.map((r) => r.headers)).toEqual([
      { 'Content-Type': 'application/json', 'Accept-Language': 'zh', Authorization: 'Token ' },
      { 'Content-Type': 'application/json', 'Accept-Language': 'en', Authorization: 'Token tok123' },
    ]);
  });

  it('yields the reply when code is 0, and counts a 204 as code 0', async () => {
    expect(await FetchData('/x/')).toEqual({ code: 0, data: { ok: 1 } });
    reply = () => ({ status: 204, headers: {}, body: '' });
    expect(await FetchData('/x/', {}, 'DELETE')).toEqual({ code: 0 });
  });

  it.each([
    ['a refusal with message', 200, '{"code":1,"message":"Wrong password","detail":"d"}', 'Wrong password'],
    ['a non-2xx body with detail only', 401, '{"code":401,"detail":"Invalid token."}', 'Invalid token.'],
    ['a non-2xx body with code 0', 500, '{"code":0,"data":1}', null],
  ])('reads %s', async (_, status, body, notice) => {
    const error = vi.spyOn(message, 'error').mockImplementation(() => {});
    reply = () => ({ status, headers: {}, body });
    const result = await FetchData('/x/');
    if (notice === null) {
      expect(result).toEqual(JSON.parse(body));
      expect(error).not.toHaveBeenCalled();
    } else {
      expect(result).toBeUndefined();
      expect(error.mock.calls).toEqual([[notice]]);
    }
  });

  it('shows the failure text in an error notice when the request fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    reply = () => {
      throw new HostError('connection refused', 'http.fetch');
    };
    expect(await FetchData('/x/')).toBeUndefined();
    await vi.waitFor(() =>
      expect(document.querySelector('#myMessageWrapper [role="alert"]')?.textContent).toBe('connection refused'),
    );
  });

  it('treats a body that is not JSON as a failure', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const error = vi.spyOn(message, 'error').mockImplementation(() => {});
    reply = () => ({ status: 502, headers: {}, body: '<html>Bad gateway</html>' });
    expect(await FetchData('/x/')).toBeUndefined();
    // Neither the developer's text nor the body reaches the user.
    expect(error.mock.calls).toEqual([['网络错误，请重试。']]);
  });
});
