import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostObject, QWebChannelConstructor } from './channel';
import {
  connectHost,
  emit,
  HostError,
  hostConfig,
  invoke,
  listen,
  setHostBackend,
  windowLabel,
  type HostCommand,
  type HostEvent,
} from './index';

interface SentCall {
  id: number;
  name: string;
  args: unknown;
}

/** A host object as qwebchannel.js would present it, driven by the test. */
function scriptedHost(config: unknown) {
  const sent: SentCall[] = [];
  let replied: ((id: number, ok: boolean, resultJson: string) => void) | undefined;
  let event: ((name: string, payloadJson: string) => void) | undefined;
  const host: HostObject = {
    label: 'secondary',
    config: JSON.stringify(config),
    call: (id, name, argsJson) => sent.push({ id, name, args: JSON.parse(argsJson) }),
    replied: { connect: (cb) => (replied = cb) },
    event: { connect: (cb) => (event = cb) },
  };
  return {
    host,
    sent,
    reply: (id: number, ok: boolean, resultJson: string) => replied?.(id, ok, resultJson),
    fire: (name: string, payloadJson: string) => event?.(name, payloadJson),
  };
}

const CONFIG = {
  accountBase: 'http://127.0.0.1:4001',
  materialBase: 'http://127.0.0.1:4002',
  paletteBase: 'http://127.0.0.1:4003',
  supportBase: 'http://127.0.0.1:4004',
  versionManifest: 'http://127.0.0.1:4005/latest.json',
  echoUrl: 'http://127.0.0.1:4006/echo',
  structureBase: 'http://127.0.0.1:4007',
  structureArchives: { pdb: 'https://pdb.test', pubchem: 'https://chem.test' },
  addinHost: '127.0.0.1',
  addinPort: 20123,
  materialKeyPhrase: 'phrase',
  version: '9.9.9',
  updates: 'package',
};

let h: ReturnType<typeof scriptedHost>;

beforeEach(async () => {
  h = scriptedHost(CONFIG);
  const transport = { tag: 'transport' };
  window.qt = { webChannelTransport: transport };
  window.QWebChannel = class {
    constructor(t: unknown, ready: (ch: { objects: { host?: HostObject } }) => void) {
      expect(t).toBe(transport);
      setTimeout(() => ready({ objects: { host: h.host } }), 0);
    }
  } as QWebChannelConstructor;
  setHostBackend(null);
  await connectHost();
});

afterEach(() => {
  setHostBackend(null);
  delete window.qt;
  delete window.QWebChannel;
});

async function sentCalls(n: number): Promise<SentCall[]> {
  await vi.waitFor(() => expect(h.sent).toHaveLength(n));
  return h.sent;
}

describe('host calls over the web channel', () => {
  it('exposes the label and configuration the host publishes', () => {
    expect(windowLabel()).toBe('secondary');
    expect(hostConfig()).toEqual(CONFIG);
  });

  it('matches overlapping replies to their calls by id', async () => {
    const token = invoke('get_store', { key: 'token' });
    const id = invoke('get_window_id');
    const [first, second] = await sentCalls(2);
    expect(first).toMatchObject({ name: 'get_store', args: { key: 'token' } });
    expect(second).toMatchObject({ name: 'get_window_id', args: {} });
    expect(first!.id).not.toBe(second!.id);

    // The host finishes the second call first.
    h.reply(second!.id, true, '1');
    h.reply(first!.id, true, JSON.stringify('abc'));
    await expect(id).resolves.toBe(1);
    await expect(token).resolves.toBe('abc');
  });

  it.each([
    ['a JSON error string', JSON.stringify('command nope not found'), 'command nope not found'],
    ['a bare error text', 'missing field `value`', 'missing field `value`'],
  ])('rejects with the host error text when it sends %s', async (_what, resultJson, text) => {
    const result = invoke('nope' as HostCommand, {} as never);
    const [sent] = await sentCalls(1);
    h.reply(sent!.id, false, resultJson);
    await expect(result).rejects.toThrow(HostError);
    await expect(result).rejects.toThrow(text);
  });

  it('rejects a successful reply whose body is not JSON, and ignores replies to unknown ids', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const bad = invoke('get_store', { key: 'lang' });
    const good = invoke('get_store', { key: 'language' });
    const [a, b] = await sentCalls(2);
    h.reply(999, true, '"stray"');
    h.reply(a!.id, true, '{not json');
    h.reply(b!.id, true, '"en"');
    await expect(bad).rejects.toThrow(/malformed reply to get_store/);
    await expect(good).resolves.toBe('en');
    expect(error).toHaveBeenCalledWith(expect.stringContaining('unknown call id 999'));
  });

  it('sends emitted events through event.emit with the payload as JSON', async () => {
    const done = emit('changeLanguage', JSON.stringify({ lng: 'en' }));
    const [sent] = await sentCalls(1);
    expect(sent).toMatchObject({
      name: 'event.emit',
      args: { event: 'changeLanguage', payload: '{"lng":"en"}' },
    });
    h.reply(sent!.id, true, 'null');
    await expect(done).resolves.toBeUndefined();
  });
});

describe('listen', () => {
  it('delivers only the named event, parsed, until unlistened', () => {
    const logouts: HostEvent<'logout'>[] = [];
    const downloads: string[] = [];
    const unlisten = listen('logout', (e) => logouts.push(e));
    const stopDownloads = listen('confirm_download', (e) => downloads.push(e.payload));

    h.fire('logout', JSON.stringify({ message: 'You are logged out' }));
    h.fire('select_slide', JSON.stringify('Please select a slide to continue the download'));
    h.fire('confirm_download', JSON.stringify('inserted'));
    expect(logouts).toEqual([{ event: 'logout', payload: { message: 'You are logged out' } }]);
    expect(downloads).toEqual(['inserted']);

    unlisten();
    h.fire('logout', JSON.stringify({ message: 'again' }));
    h.fire('confirm_download', JSON.stringify('second'));
    expect(logouts).toHaveLength(1);
    expect(downloads).toEqual(['inserted', 'second']);
    stopDownloads();
  });

  it('keeps delivering to other listeners when one throws or the payload is malformed', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const seen: string[] = [];
    const a = listen('select_slide', () => {
      throw new Error('boom');
    });
    const b = listen('select_slide', (e) => seen.push(e.payload));
    h.fire('select_slide', '{broken');
    h.fire('select_slide', '"ok"');
    expect(seen).toEqual(['ok']);
    expect(error).toHaveBeenCalled();
    a();
    b();
  });

  it('keeps listeners across a change of backend', async () => {
    const seen: unknown[] = [];
    const stop = listen('show_profile_window', (e) => seen.push(e.payload));
    const next = scriptedHost(CONFIG);
    const { ChannelBackend } = await import('./channel');
    setHostBackend(new ChannelBackend(next.host));
    h.fire('show_profile_window', '"old"');
    next.fire('show_profile_window', '"P1"');
    expect(seen).toEqual(['P1']);
    stop();
  });
});
