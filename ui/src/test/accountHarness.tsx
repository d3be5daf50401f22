// Test bed of the account page: a FakeHost whose HTTP client answers the
// account service by path, records every request, and the add-in sockets.

import { act } from '@testing-library/react';
import { vi } from 'vitest';
import { FakeHost, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import { defaultStore } from '../stores';
import { PAGE_GREETING } from '../addin/wire';
import { FakeWebSocket } from './fakeWebSocket';
import { renderRoute } from './renderRoute';

export const ACCOUNT_BASE = 'http://account.test/account';

export interface RecordedRequest {
  method: string;
  /** Path below the account base, without the query. */
  path: string;
  query: Record<string, string>;
  headers: Record<string, string>;
  body: unknown;
}

type Answer = (req: RecordedRequest) => HttpResponse | Promise<HttpResponse>;

export function json(body: unknown, status = 200): HttpResponse {
  return { status, headers: {}, body: JSON.stringify(body) };
}

export function text(body: string, status = 200): HttpResponse {
  return { status, headers: {}, body };
}

export const SIGNED_IN = { code: 0, message: '', data: { token: 'tok-1001', accountId: '1001' } };

export class AccountHarness {
  readonly fake = new FakeHost({ config: { accountBase: ACCOUNT_BASE } });
  readonly requests: RecordedRequest[] = [];
  private readonly answers = new Map<string, Answer>([
    ['/accounts/try2login_via_email_or_phone', () => json({ code: 0, data: { registration_required: false } })],
    ['/accounts/send_code', () => json({ code: 0, message: 'Code sent' })],
    ['/accounts/native_login', () => json(SIGNED_IN)],
    ['/profiles/', () => json({ nickname: 'Ada' })],
  ]);

  constructor() {
    this.fake.handle('http.fetch', (req: HttpRequest) => {
      const url = new URL(req.url);
      const recorded: RecordedRequest = {
        method: req.method,
        path: req.url.slice(ACCOUNT_BASE.length).split('?')[0] ?? '',
        query: Object.fromEntries(url.searchParams),
        headers: req.headers,
        body: req.body?.type === 'json' ? req.body.json : req.body,
      };
      this.requests.push(recorded);
      const answer = this.answers.get(recorded.path);
      if (!answer) return json({ code: 1, message: `no answer for ${recorded.path}` }, 404);
      return answer(recorded);
    });
  }

  /** Replaces the service's answer on one path. */
  answer(path: string, answer: Answer): void {
    this.answers.set(path, answer);
  }

  /** Requests to one path, oldest first. */
  to(path: string): RecordedRequest[] {
    return this.requests.filter((r) => r.path === path);
  }

  /** Requests that the sign-in forms make (the profile fetch left out). */
  accountRequests(): RecordedRequest[] {
    return this.requests.filter((r) => r.path.startsWith('/accounts/'));
  }
}

/** Everything the page's sockets sent to the add-in, greetings left out. */
export function addinMessages(): string[] {
  return FakeWebSocket.instances.flatMap((s) => s.sent).filter((m) => m !== PAGE_GREETING);
}

/** Lets pending host answers and the renders they cause run. */
export async function settle(rounds = 10): Promise<void> {
  await act(async () => {
    for (let i = 0; i < rounds; i++) await Promise.resolve();
  });
}

export function installAccountEnvironment(): AccountHarness {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  defaultStore.token = '';
  const harness = new AccountHarness();
  setHostBackend(harness.fake);
  return harness;
}

export function uninstallAccountEnvironment(): void {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
  defaultStore.token = '';
}

/** Renders the account page on "/4" and opens the add-in sockets it made. */
export async function mountAccount() {
  const view = await renderRoute('/4');
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
  return view;
}

/** The input of a field by its form name, inside the shown form. */
export function field(name: string): HTMLInputElement {
  const input = document.querySelector<HTMLInputElement>(`form input[name="${name}"]`);
  if (!input) throw new Error(`no input named ${name}`);
  return input;
}

export function button(id: string): HTMLButtonElement {
  const element = document.getElementById(id);
  if (!(element instanceof HTMLButtonElement)) throw new Error(`no button #${id}`);
  return element;
}

/** Text of the page's error notice, or null when it is not shown. */
export function errorNotice(): string | null {
  return document.getElementById('account-error-notice')?.textContent ?? null;
}
