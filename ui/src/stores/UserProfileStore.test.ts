import { autorun } from 'mobx';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import i18n from '../i18n';
import { emptyProfile, UserProfileStore } from './UserProfileStore';

let fake: FakeHost;
let sent: HttpRequest[];
let reply: (req: HttpRequest) => HttpResponse;

beforeEach(() => {
  fake = new FakeHost({ config: { accountBase: 'http://acc.test' } });
  setHostBackend(fake);
  sent = [];
  fake.handle('http.fetch', (req) => {
    sent.push(req);
    return reply(req);
  });
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => setHostBackend(null));

const json = (status: number, body: unknown): HttpResponse => ({ status, headers: {}, body: JSON.stringify(body) });

describe('UserProfileStore', () => {
  it('starts signed out with an empty profile', () => {
    const store = new UserProfileStore();
    expect(store.getToken()).toBe('');
    expect(store.fetchAtLeastOnce).toBe(false);
    expect(store.profile).toEqual(emptyProfile());
    expect(store.profile.headimgurl).toBe('');
    expect(store.profile.nickname).toBeNull();
  });

  it('fetches the profile with the token and stores the avatar address when there is an avatar key', async () => {
    const store = new UserProfileStore();
    const seen: (string | null)[] = [];
    const stop = autorun(() => seen.push(store.profile.nickname));
    const body = { nickname: 'Ada', headimg_key: 'k1', headimgurl: 'http://img/a.png' };
    reply = () => json(200, body);
    store.SetToken('tok');
    expect(store.getToken()).toBe('tok');
    await vi.waitFor(() => expect(store.fetchAtLeastOnce).toBe(true));
    expect(store.profile).toEqual(body);
    expect(seen).toEqual([null, 'Ada']);
    expect(sent[0]).toMatchObject({
      url: 'http://acc.test/profiles/',
      method: 'GET',
      headers: { 'Content-Type': 'application/json', Authorization: 'Token tok', 'Accept-Language': 'zh' },
    });
    await vi.waitFor(() => expect(fake.store.get('headimgurl')).toBe('http://img/a.png'));
    stop();
  });

  it('keeps the whole body of any status as the profile, and leaves "headimgurl" alone without an avatar key', async () => {
    const store = new UserProfileStore();
    reply = () => json(401, { detail: 'Invalid token.' });
    await expect(store.FetchUserProfile()).resolves.toEqual({ detail: 'Invalid token.' });
    expect(store.profile).toEqual({ detail: 'Invalid token.' });
    expect(store.profile.nickname).toBeUndefined();
    expect(fake.callsTo('set_store')).toEqual([]);
  });

  it.each([
    [
      'a failed request',
      () => {
        throw new HostError('connection refused', 'http.fetch');
      },
    ],
    ['an empty body', () => ({ status: 200, headers: {}, body: '' })],
    ['a body that is not JSON', () => ({ status: 200, headers: {}, body: '<html>' })],
  ])('on %s keeps the previous profile, logs and fails with "Fetch failed"', async (_, failing) => {
    const store = new UserProfileStore();
    reply = () => json(200, { nickname: 'Ada' });
    await store.FetchUserProfile();
    reply = failing as (req: HttpRequest) => HttpResponse;
    await i18n.changeLanguage('en');
    const err = await store.FetchUserProfile().then(
      () => null,
      (e: unknown) => e,
    );
    await i18n.changeLanguage('zh');
    expect(String(err)).toBe('Fetch failed');
    expect(store.profile).toEqual({ nickname: 'Ada' });
    expect(fake.logs.some((l) => l.startsWith('[profile-store] '))).toBe(true);
  });

  it('merges updated fields into the profile whatever the status', async () => {
    const store = new UserProfileStore();
    reply = () => json(200, { nickname: 'Ada', city: 'Paris', email: 'a@b.c' });
    await store.FetchUserProfile();
    reply = () => json(400, { code: 1, message: 'nope' });
    await expect(store.UpdateUserProfile({ city: 'Lyon' })).resolves.toBe(true);
    expect(store.profile).toEqual({ nickname: 'Ada', city: 'Lyon', email: 'a@b.c' });
    expect(sent[1]).toMatchObject({ method: 'POST', body: { type: 'json', json: { city: 'Lyon' } } });
  });

  it('fails an update with the failure text and changes nothing', async () => {
    const store = new UserProfileStore();
    reply = () => {
      throw new HostError('timed out', 'http.fetch');
    };
    const err = await store.UpdateUserProfile({ city: 'Lyon' }).then(
      () => null,
      (e: unknown) => e,
    );
    expect(String(err)).toBe('timed out');
    expect(store.profile.city).toBeNull();
  });
});

describe('the window profile store', () => {
  it('signs every service call with its token', async () => {
    const { defaultStore } = await import('./index');
    const { supportService, accountService } = await import('../services');
    reply = () => json(200, {});
    defaultStore.token = 'tok-9';
    await accountService.send('GET', '/x/');
    await supportService.send('GET', '/y/', { auth: true });
    defaultStore.token = '';
    expect(sent.map((r) => r.headers.Authorization)).toEqual(['Token tok-9', 'Token tok-9']);
  });
});
