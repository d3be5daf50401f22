import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import i18n from '../i18n';
import { createClient, provideToken, ServiceError, type CallOptions, type ClientRules } from './client';

let sent: HttpRequest[];
let reply: () => HttpResponse;

beforeEach(async () => {
  const fake = new FakeHost();
  setHostBackend(fake);
  sent = [];
  reply = () => ({ status: 200, headers: {}, body: '{"code":0,"data":1}' });
  fake.handle('http.fetch', (req) => {
    sent.push(req);
    return reply();
  });
  provideToken(() => 'tok-7');
  await i18n.changeLanguage('zh');
});
afterEach(() => {
  provideToken(() => '');
  setHostBackend(null);
});

const ENVELOPE: ClientRules = { envelope: true, auth: true, language: true, contentType: true };
const PLAIN: ClientRules = { envelope: false, auth: false, language: true, contentType: true };
const BARE: ClientRules = { envelope: false, auth: false, language: false, contentType: false };

describe('service client headers', () => {
  it.each<[string, ClientRules, CallOptions, Record<string, string>]>([
    [
      'an envelope service by default',
      ENVELOPE,
      {},
      { 'Content-Type': 'application/json', 'Accept-Language': 'zh', Authorization: 'Token tok-7' },
    ],
    ['a plain service by default', PLAIN, {}, { 'Content-Type': 'application/json', 'Accept-Language': 'zh' }],
    ['a bare address by default', BARE, {}, {}],
    [
      'a call without language',
      ENVELOPE,
      { language: false },
      { 'Content-Type': 'application/json', Authorization: 'Token tok-7' },
    ],
    [
      'a call with its own token',
      PLAIN,
      { auth: true, token: 'stored' },
      { 'Content-Type': 'application/json', 'Accept-Language': 'zh', Authorization: 'Token stored' },
    ],
    [
      'a form body (no JSON type)',
      ENVELOPE,
      { form: [{ name: 'f', value: 'v' }] },
      { 'Accept-Language': 'zh', Authorization: 'Token tok-7' },
    ],
    [
      'a form with its own type',
      ENVELOPE,
      { form: [], headers: { 'Content-Type': 'multipart/form-data' } },
      { 'Content-Type': 'multipart/form-data', 'Accept-Language': 'zh', Authorization: 'Token tok-7' },
    ],
  ])('%s', async (_, rules, options, headers) => {
    await createClient(() => 'http://svc.test', rules).send('GET', '/a/', options);
    expect(sent[0]?.headers).toEqual(headers);
  });

  it('reads the token from the provider and the language at each call', async () => {
    const client = createClient(() => 'http://svc.test', ENVELOPE);
    await client.send('GET', '/a/');
    provideToken(() => '');
    await i18n.changeLanguage('en');
    await client.send('GET', '/a/');
    expect(sent.map((r) => [r.headers.Authorization, r.headers['Accept-Language']])).toEqual([
      ['Token tok-7', 'zh'],
      ['Token ', 'en'],
    ]);
  });

  it('puts the query after the path, the JSON body and the progress id on the request', async () => {
    await createClient(() => 'http://svc.test/base', PLAIN).send('POST', '/a/?x=1', {
      query: { q: 'a b' },
      json: { n: 1 },
      progressId: 'p1',
      responseType: 'binary',
    });
    expect(sent[0]).toMatchObject({
      url: 'http://svc.test/base/a/?x=1&q=a%20b',
      method: 'POST',
      body: { type: 'json', json: { n: 1 } },
      progressId: 'p1',
      responseType: 'binary',
    });
  });
});

describe('service client replies', () => {
  it('send yields a reply of any status; call judges it', async () => {
    const client = createClient(() => 'http://svc.test', PLAIN);
    reply = () => ({ status: 404, headers: {}, body: 'gone' });
    await expect(client.send('GET', '/a/')).resolves.toMatchObject({ status: 404, body: 'gone' });
    await expect(client.call('GET', '/a/')).rejects.toMatchObject({ name: 'ServiceError', status: 404 });
  });

  it('an envelope refusal fails with the service text; a failed request with its failure text', async () => {
    const client = createClient(() => 'http://svc.test', ENVELOPE);
    reply = () => ({ status: 200, headers: {}, body: '{"code":3,"message":"No"}' });
    await expect(client.call('GET', '/a/')).rejects.toMatchObject({ code: 3, userMessage: 'No' });
    reply = () => {
      throw new HostError('connection refused', 'http.fetch');
    };
    const err = await client.call('GET', '/a/').catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ServiceError);
    expect((err as Error).message).toBe('connection refused');
  });
});
