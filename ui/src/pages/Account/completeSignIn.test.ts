import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, HostError, setHostBackend, type BridgeCallName, type CallArgs } from '../../host';
import type { UserProfileStore } from '../../stores';
import { completeSignIn } from './completeSignIn';

let fake: FakeHost;
let timeline: string[];
let deps: { send: (m: string) => void; store: UserProfileStore };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  fake = new FakeHost();
  timeline = [];
  // Record host calls and add-in messages on one timeline.
  const call = fake.call.bind(fake);
  fake.call = <K extends BridgeCallName>(name: K, args: CallArgs<K>) => {
    if (name !== 'tauri_log') timeline.push(`${name} ${JSON.stringify(args)}`);
    return call(name, args);
  };
  setHostBackend(fake);
  deps = {
    send: (m) => timeline.push(`send ${m}`),
    store: { SetToken: (t: string) => timeline.push(`SetToken ${t}`) } as unknown as UserProfileStore,
  };
});
afterEach(() => setHostBackend(null));

describe('completeSignIn', () => {
  it('hides, stores, creates the counter, tells the add-in, loads the profile, then activates', async () => {
    fake.window.visible = true;
    await completeSignIn({ token: 'tok', accountId: '42' }, deps);
    expect(timeline).toEqual([
      'window.hide {}',
      'complete_sign_in {"token":"tok","accountId":"42"}',
      'send 041',
      'SetToken tok',
      'send 09',
    ]);
    expect(fake.window.visible).toBe(false);
    expect(Object.fromEntries(fake.store)).toEqual({ token: 'tok', accountId: '42', 'downloaded_count-42': '0' });
  });

  it.each([
    // [the account signed in with, what the saved password of a@b.c becomes]
    ['b@x.y', undefined],
    [undefined, undefined], // WeChat: no account name
    ['a@b.c', 'derived-A'],
  ])("signed in as %s: the host is told, and forgets only another account's saved password", async (account, kept) => {
    fake.passwords.set('a@b.c', 'derived-A');
    fake.store.set('email_or_phone', 'a@b.c');
    await completeSignIn({ token: 'tok', accountId: '42', account }, deps);
    expect(timeline[1]).toBe(
      `complete_sign_in ${JSON.stringify(account === undefined ? { token: 'tok', accountId: '42' } : { token: 'tok', accountId: '42', emailOrPhone: account })}`,
    );
    expect(fake.passwords.get('a@b.c')).toBe(kept);
    expect(fake.store.get('email_or_phone')).toBe(kept === undefined ? undefined : 'a@b.c');
  });

  it('leaves a counter that already holds a number alone', async () => {
    fake.store.set('downloaded_count-42', '7');
    await completeSignIn({ token: 'tok', accountId: '42' }, deps);
    expect(fake.store.get('downloaded_count-42')).toBe('7');
    expect(fake.store.get('token')).toBe('tok');
  });

  it('still signs in when the window cannot be hidden', async () => {
    fake.handle('window.hide', () => {
      throw new HostError('no window', 'window.hide');
    });
    await completeSignIn({ token: 'tok', accountId: '42' }, deps);
    expect(fake.store.get('token')).toBe('tok');
    expect(timeline.filter((e) => e.startsWith('send'))).toEqual(['send 041', 'send 09']);
  });

  it('rejects without telling the add-in when the token cannot be stored', async () => {
    fake.handle('complete_sign_in', () => {
      throw new HostError('store closed', 'complete_sign_in');
    });
    await expect(completeSignIn({ token: 'tok', accountId: '42' }, deps)).rejects.toThrow('store closed');
    expect(timeline.filter((e) => e.startsWith('send') || e.startsWith('SetToken'))).toEqual([]);
  });
});
