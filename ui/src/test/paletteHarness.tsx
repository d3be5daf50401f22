// Test bed of the palette pages: a FakeHost whose HTTP client answers the
// palette service by path and records every request, the add-in sockets,
// and the page rendered with its own request cache as a window renders it.

import { QueryClient } from '@tanstack/react-query';
import { act, type RenderResult } from '@testing-library/react';
import { vi } from 'vitest';
import { PAGE_GREETING } from '../addin/wire';
import { FakeHost, setHostBackend, type HttpRequest, type HttpResponse } from '../host';
import { FakeWebSocket } from './fakeWebSocket';
import { renderRoute } from './renderRoute';

export const PALETTE_BASE = 'http://palette.test/palette';

export interface PaletteRequest {
  method: string;
  path: string;
  headers: Record<string, string>;
  body: unknown;
}

type Answer = (req: PaletteRequest) => HttpResponse | Promise<HttpResponse>;

export function json(body: unknown, status = 200): HttpResponse {
  return { status, headers: {}, body: JSON.stringify(body) };
}

export class PaletteHarness {
  readonly fake = new FakeHost({ config: { paletteBase: PALETTE_BASE } });
  readonly requests: PaletteRequest[] = [];
  private readonly answers = new Map<string, Answer>();

  constructor() {
    this.fake.handle('http.fetch', (req: HttpRequest) => {
      const recorded: PaletteRequest = {
        method: req.method,
        path: req.url.startsWith(PALETTE_BASE) ? req.url.slice(PALETTE_BASE.length) : req.url,
        headers: req.headers,
        body: req.body?.type === 'json' ? req.body.json : req.body,
      };
      this.requests.push(recorded);
      const answer = this.answers.get(recorded.path);
      if (!answer) return json({ message: `no answer for ${recorded.path}` }, 404);
      return answer(recorded);
    });
  }

  answer(path: string, answer: Answer): void {
    this.answers.set(path, answer);
  }

  to(path: string): PaletteRequest[] {
    return this.requests.filter((r) => r.path === path);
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

export function installPaletteEnvironment(): PaletteHarness {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const harness = new PaletteHarness();
  setHostBackend(harness.fake);
  return harness;
}

export function uninstallPaletteEnvironment(): void {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
  document.getElementById('myMessageWrapper')?.remove();
}

/** Renders the page at `path` with a fresh request cache and opens its add-in sockets. */
export async function mountPalettePage(path: string): Promise<RenderResult & { client: QueryClient }> {
  const client = new QueryClient();
  const view = await renderRoute(path, client);
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) if (socket.readyState === FakeWebSocket.CONNECTING) socket.open();
  });
  return { ...view, client };
}

/** Texts of the notices on screen. */
export function notices(kind?: 'error' | 'success' | 'info'): string[] {
  const selector = kind ? `[data-notice="${kind}"]` : '[data-notice]';
  return [...document.querySelectorAll(`#myMessageWrapper ${selector}`)].map((n) => n.textContent ?? '');
}
