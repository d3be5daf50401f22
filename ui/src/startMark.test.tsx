import { cleanup } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { openStartLink, takeStartLink } from './addin/startLink';
import { FakeHost, setHostBackend } from './host';
import { resetStartMark, START_PAGE_DRAWN } from './startMark';
import { FakeWebSocket } from './test/fakeWebSocket';
import { renderRoute } from './test/renderRoute';

const URL = 'ws://127.0.0.1:10123';

beforeAll(async () => {
  await import('./pages/About/About');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  const fake = new FakeHost({ label: 'secondary' });
  fake.handle('http.fetch', () => ({ status: 200, headers: {}, body: '{}' }));
  setHostBackend(fake);
  resetStartMark();
});

afterEach(() => {
  cleanup();
  takeStartLink()?.dispose();
  delete window.lumoraStartMark;
  vi.unstubAllGlobals();
  setHostBackend(null);
});

/** Opens the window's start link and answers what it sends, each with whether the page's button was there. */
function openedStartLink(): Array<{ message: string; withControls: boolean }> {
  openStartLink(URL);
  const socket = FakeWebSocket.last();
  const sent: Array<{ message: string; withControls: boolean }> = [];
  const send = socket.send.bind(socket);
  socket.send = (message: string) => {
    sent.push({ message, withControls: document.getElementById('check-update') !== null });
    send(message);
  };
  socket.open();
  return sent;
}

describe('the start mark', () => {
  it('goes out on the start link once the first page shows its controls, once per window', async () => {
    window.lumoraStartMark = true;
    const sent = openedStartLink();
    const first = await renderRoute('/about');
    await vi.waitFor(() => expect(sent.map((s) => s.message)).toContain(START_PAGE_DRAWN));
    expect(sent[0]).toEqual({ message: '21', withControls: false });
    expect(sent.filter((s) => s.message === START_PAGE_DRAWN)).toEqual([
      { message: START_PAGE_DRAWN, withControls: true },
    ]);

    // A later page of the same window sends no second mark, on any link.
    first.unmount();
    await renderRoute('/about');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sent.filter((s) => s.message === START_PAGE_DRAWN)).toHaveLength(1);
    for (const socket of FakeWebSocket.instances.slice(1)) expect(socket.sent).not.toContain(START_PAGE_DRAWN);
  });

  it('is never sent when the host did not ask for it', async () => {
    const sent = openedStartLink();
    await renderRoute('/about');
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(sent.map((s) => s.message)).not.toContain(START_PAGE_DRAWN);
    for (const socket of FakeWebSocket.instances) expect(socket.sent).not.toContain(START_PAGE_DRAWN);
  });
});
