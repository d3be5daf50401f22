// Test bed of the material pages: a FakeHost whose HTTP client plays the
// material service (enciphered listing pages, categories, favourites) and the
// account service's profile, and records every request; add-in sockets are
// FakeWebSockets.

import { act } from '@testing-library/react';
import { QueryClient } from '@tanstack/react-query';
import { createCipheriv, createHash } from 'node:crypto';
import { vi } from 'vitest';
import { PAGE_GREETING } from '../addin/wire';
import { FakeHost, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import { defaultStore } from '../stores';
import type { Material } from '../utils/material';
import { FakeWebSocket } from './fakeWebSocket';
import { renderRoute } from './renderRoute';

export const MATERIAL_BASE = 'http://mtl.test/material';
export const ACCOUNT_BASE = 'http://acc.test/account';
export const KEY_PHRASE = 'test-phrase';

export interface SeenRequest {
  method: string;
  url: string;
  /** Path below the material base (or the account base), with its query. */
  path: string;
  headers: Record<string, string>;
  body: unknown;
  /** The name the page gave the transfer, if any. */
  progressId?: string;
}

type Answer = (req: SeenRequest) => HttpResponse | Promise<HttpResponse>;

export function json(body: unknown, status = 200): HttpResponse {
  return { status, headers: {}, body: JSON.stringify(body) };
}

/** Enciphers like the material service: AES-128-ECB, PKCS#7, key = MD5(phrase), base64. */
export function encipher(plain: string, phrase = KEY_PHRASE): string {
  const key = createHash('md5').update(phrase, 'utf8').digest();
  const c = createCipheriv('aes-128-ecb', key, null);
  return Buffer.concat([c.update(plain, 'utf8'), c.final()]).toString('base64');
}

export function material(id: number, extra: Partial<Material> = {}): Material {
  return {
    id,
    name: `Material ${id}`,
    actual_paths: [`${MATERIAL_BASE}/media/${id}/preview.svg`, `${MATERIAL_BASE}/media/${id}/file.svg`],
    tags: ['LIFE', 'L_CT', `tag${id}`],
    source: 'Library',
    creator: 'Lin',
    protocal: 'CC BY 4.0',
    width: 256,
    height: 128,
    ...extra,
  };
}

/** A listing reply: the page enciphered into `data`. */
export function listingReply(results: Material[], next: string | null = null): HttpResponse {
  return json({ code: 0, message: '', data: encipher(JSON.stringify({ count: results.length, next, results })) });
}

export const CATEGORY_TREE = {
  'L_CT,Cells and Tissues': { 'L_CT_C,Cells': ['L_CT_C_N,Neurons,extra', 'L_CT_C_B,Blood cells'] },
  'L_P,Proteins': ['L_P_E,Enzymes'],
  'L_X,Unknown top': ['L_X_A,Other'],
};

export class MaterialHarness {
  readonly fake = new FakeHost({
    config: {
      materialBase: MATERIAL_BASE,
      accountBase: ACCOUNT_BASE,
      materialKeyPhrase: KEY_PHRASE,
      versionManifest: 'http://site.test/site/static/lumora-version.json',
    },
  });
  readonly requests: SeenRequest[] = [];
  private readonly answers: { match: (r: SeenRequest) => boolean; answer: Answer }[] = [];

  constructor() {
    this.fake.handle('http.fetch', (req: HttpRequest) => {
      const base = req.url.startsWith(MATERIAL_BASE) ? MATERIAL_BASE : ACCOUNT_BASE;
      const seen: SeenRequest = {
        method: req.method,
        url: req.url,
        path: req.url.slice(base.length),
        headers: req.headers,
        body: req.body?.type === 'json' ? req.body.json : req.body,
        progressId: req.progressId,
      };
      this.requests.push(seen);
      for (let i = this.answers.length - 1; i >= 0; i--) {
        const a = this.answers[i]!;
        if (a.match(seen)) return a.answer(seen);
      }
      return json({ code: 404, message: `no answer for ${seen.path}` }, 404);
    });
    this.on(
      'GET',
      (p) => p === '/get_categories?parent=life',
      () => json(CATEGORY_TREE),
    );
    this.on(
      'GET',
      (p) => p.startsWith('/released_mtls/'),
      () => listingReply([material(1), material(2)]),
    );
    this.on(
      'GET',
      (p) => p.startsWith('/fav_mtls'),
      () => json({ code: 0, data: [] }),
    );
    this.on(
      'GET',
      (p) => p === '/profiles/',
      () => json({ nickname: 'Ada' }),
    );
    this.on(
      'POST',
      (p) => p.startsWith('/increment_download_count'),
      () => json({ code: 0, data: {} }),
    );
  }

  /** Answers requests matching `method` and `path`; later answers win over earlier ones. */
  on(method: string, path: (path: string) => boolean, answer: Answer): void {
    this.answers.push({ match: (r) => r.method === method && path(r.path), answer });
  }

  /** Paths of the requests so far (method first), optionally only those starting with `prefix`. */
  paths(prefix = ''): string[] {
    return this.requests.filter((r) => r.path.startsWith(prefix)).map((r) => `${r.method} ${r.path}`);
  }
}

/** Everything the page's sockets sent to the add-in, greetings left out. */
export function addinMessages(): string[] {
  return FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
}

/** A message from the add-in to every open page socket. */
export function fromAddin(text: string): void {
  act(() => {
    for (const s of FakeWebSocket.instances) if (s.readyState === FakeWebSocket.OPEN) s.receive(text);
  });
}

/**
 * Lets the page finish what it started: replies and the renders they cause.
 * The request cache tells its observers in a zero-delay task of its own, so
 * the microtasks are followed by that task and by the microtasks it starts.
 * On a fake clock a zero-delay task set while the clock runs is due 1 ms
 * later, so the clock moves on by that much.
 */
export async function settle(rounds = 20): Promise<void> {
  await act(async () => {
    for (let i = 0; i < rounds; i++) await Promise.resolve();
    if (vi.isFakeTimers()) await vi.advanceTimersByTimeAsync(1);
    else await new Promise((resolve) => setTimeout(resolve, 0));
    for (let i = 0; i < rounds; i++) await Promise.resolve();
  });
}

export function installMaterialEnvironment(): MaterialHarness {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  window.localStorage.clear();
  // Notices of an earlier test live outside its React tree.
  document.getElementById('myMessageWrapper')?.remove();
  defaultStore.token = '';
  const harness = new MaterialHarness();
  setHostBackend(harness.fake);
  return harness;
}

export function uninstallMaterialEnvironment(): void {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
  defaultStore.token = '';
  window.localStorage.clear();
}

/** Renders a material page (signed in when `token` is given) and opens the add-in sockets it made. */
export async function mountMaterialPage(h: MaterialHarness, path: string, token = '') {
  if (token) h.fake.store.set('token', token);
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = await renderRoute(path, client);
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) if (socket.readyState === FakeWebSocket.CONNECTING) socket.open();
  });
  await settle();
  return view;
}
