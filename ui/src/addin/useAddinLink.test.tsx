import { cleanup, render } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import { FakeWebSocket } from '../test/fakeWebSocket';
import { HELD_MESSAGES } from './link';
import { openStartLink, openStartLinkEarly, takeStartLink } from './startLink';
import { AddinLink, RECONNECT_DELAY_MS, useAddinLink } from './useAddinLink';

const URL = 'ws://127.0.0.1:10123';
const factory = (url: string) => new FakeWebSocket(url) as unknown as WebSocket;

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  FakeWebSocket.reset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setHostBackend(null);
});

describe('AddinLink', () => {
  it('greets on every open and reconnects 5 s after every close, without limit', () => {
    const link = new AddinLink(URL, factory);
    link.start();
    for (let round = 1; round <= 4; round++) {
      expect(FakeWebSocket.instances).toHaveLength(round);
      const socket = FakeWebSocket.last();
      expect(socket.url).toBe(URL);
      if (round % 2 === 1) {
        socket.open();
        expect(socket.sent).toEqual(['21']);
      }
      socket.drop();
      vi.advanceTimersByTime(RECONNECT_DELAY_MS - 1);
      expect(FakeWebSocket.instances).toHaveLength(round);
      vi.advanceTimersByTime(1);
    }
    expect(FakeWebSocket.instances).toHaveLength(5);
    link.dispose();
  });

  it('queues messages while closed and sends them in order right after the greeting', () => {
    const link = new AddinLink(URL, factory);
    link.start();
    expect(link.send('09')).toBe(false);
    expect(link.send('040')).toBe(false);
    FakeWebSocket.last().drop();
    expect(link.send('07x')).toBe(false);
    vi.advanceTimersByTime(RECONNECT_DELAY_MS);
    const socket = FakeWebSocket.last();
    socket.open();
    expect(socket.sent).toEqual(['21', '09', '040', '07x']);
    expect(link.send('0c1')).toBe(true);
    expect(socket.sent.slice(-1)).toEqual(['0c1']);
    // Nothing is sent twice on the next connection.
    socket.drop();
    vi.advanceTimersByTime(RECONNECT_DELAY_MS);
    FakeWebSocket.last().open();
    expect(FakeWebSocket.last().sent).toEqual(['21']);
    link.dispose();
  });

  it('drops a message sent with queue off while closed', () => {
    const link = new AddinLink(URL, factory);
    link.start();
    expect(link.send('040', { queue: false })).toBe(false);
    FakeWebSocket.last().open();
    expect(FakeWebSocket.last().sent).toEqual(['21']);
    link.dispose();
  });

  it('passes text messages on and stops for good when disposed', () => {
    const seen: string[] = [];
    const link = new AddinLink(URL, factory);
    link.onMessage = (m) => seen.push(m);
    link.start();
    const socket = FakeWebSocket.last();
    socket.open();
    socket.receive('10');
    socket.onmessage?.(new MessageEvent('message', { data: new ArrayBuffer(2) }));
    expect(seen).toEqual(['10']);
    link.dispose();
    expect(socket.closedByClient).toBe(true);
    vi.advanceTimersByTime(RECONNECT_DELAY_MS * 3);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });

  it('holds text that arrives before anyone listens and hands it over in order, keeping the latest', () => {
    const link = new AddinLink(URL, factory);
    link.start();
    const socket = FakeWebSocket.last();
    socket.open();
    for (let i = 0; i < HELD_MESSAGES + 2; i++) socket.receive(`1page${i}`);
    const seen: string[] = [];
    link.listen((m) => seen.push(m));
    expect(seen).toHaveLength(HELD_MESSAGES);
    expect(seen[0]).toBe('1page2');
    expect(seen.at(-1)).toBe(`1page${HELD_MESSAGES + 1}`);
    socket.receive('10');
    expect(seen.at(-1)).toBe('10');
    link.dispose();
  });

  it('stops retrying when disposed while waiting to reconnect', () => {
    const link = new AddinLink(URL, factory);
    link.start();
    FakeWebSocket.last().drop();
    link.dispose();
    vi.advanceTimersByTime(RECONNECT_DELAY_MS * 2);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe('useAddinLink', () => {
  function Child({ send }: { send: (m: string) => boolean }) {
    useEffect(() => {
      send('0f');
    }, [send]);
    return null;
  }

  function Component({ onMessage }: { onMessage: (m: string) => void }) {
    const link = useAddinLink({ onMessage, createSocket: factory });
    return <Child send={link.send} />;
  }

  it('connects to the configured add-in address, keeps early messages and closes on unmount', () => {
    setHostBackend(new FakeHost({ config: { addinHost: '127.0.0.9', addinPort: 20555 } }));
    const seen: string[] = [];
    const { unmount } = render(<Component onMessage={(m) => seen.push(m)} />);
    const socket = FakeWebSocket.last();
    expect(socket.url).toBe('ws://127.0.0.9:20555');
    socket.open();
    // The child's mount effect ran before the connection object existed.
    expect(socket.sent).toEqual(['21', '0f']);
    socket.receive('4help');
    expect(seen).toEqual(['4help']);
    unmount();
    expect(socket.closedByClient).toBe(true);
    vi.advanceTimersByTime(RECONNECT_DELAY_MS * 2);
    expect(FakeWebSocket.instances).toHaveLength(1);
  });
});

describe('the start link', () => {
  function Follower({ onMessage }: { onMessage: (m: string) => void }) {
    const link = useAddinLink({ onMessage, createSocket: factory, adopt: takeStartLink });
    return <Child send={link.send} />;
  }
  function Child({ send }: { send: (m: string) => boolean }) {
    useEffect(() => {
      send('0f');
    }, [send]);
    return null;
  }

  it('greets before the front end mounts; its owner gets what arrived meanwhile and sends on it', () => {
    setHostBackend(new FakeHost());
    openStartLink(URL, factory);
    openStartLink(URL, factory);
    expect(FakeWebSocket.instances).toHaveLength(1);
    const socket = FakeWebSocket.last();
    socket.open();
    expect(socket.sent).toEqual(['21']);
    socket.receive('1online_material');

    const seen: string[] = [];
    const first = render(<Follower onMessage={(m) => seen.push(m)} />);
    // No second connection: the follower took the start link over.
    expect(FakeWebSocket.instances).toHaveLength(1);
    expect(seen).toEqual(['1online_material']);
    expect(socket.sent).toEqual(['21', '0f']);

    // Taken once: the next follower opens its own.
    first.unmount();
    expect(socket.closedByClient).toBe(true);
    render(<Follower onMessage={() => {}} />);
    expect(FakeWebSocket.instances).toHaveLength(2);
  });
});

describe('opening the start link early', () => {
  afterEach(() => {
    takeStartLink()?.dispose();
    delete window.lumoraAddinLink;
  });

  it('uses the address the host put on the page without waiting for the bridge', () => {
    // No backend is installed: the bridge is never asked.
    window.lumoraAddinLink = 'ws://127.0.0.1:20444';
    openStartLinkEarly(factory);
    expect(FakeWebSocket.last().url).toBe('ws://127.0.0.1:20444');
  });

  it.each([[undefined], [''], ['javascript:alert(1)'], [42]])(
    'asks the bridge when the page holds %j instead of an address',
    async (given) => {
      setHostBackend(new FakeHost({ config: { addinHost: '127.0.0.9', addinPort: 20555 } }));
      window.lumoraAddinLink = given;
      openStartLinkEarly(factory);
      await vi.waitFor(() => expect(FakeWebSocket.instances).toHaveLength(1));
      expect(FakeWebSocket.last().url).toBe('ws://127.0.0.9:20555');
    },
  );
});
