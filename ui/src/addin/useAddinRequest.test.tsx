import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeHost, setHostBackend } from '../host';
import { FakeWebSocket } from '../test/fakeWebSocket';
import {
  ADDIN_ANSWER_TIMEOUT_MS,
  AddinRequestSuperseded,
  AddinRequestTimeout,
  useAddinRequest,
  type AddinRequester,
} from './useAddinRequest';
import type { AddinMessage } from './wire';

let fake: FakeHost;
let requester: AddinRequester;
let unrequested: AddinMessage[];

function Probe() {
  requester = useAddinRequest({ onMessage: (msg) => unrequested.push(msg) });
  return null;
}

const notices = () => [...document.querySelectorAll('#myMessageWrapper [role="alert"]')].map((a) => a.textContent);

beforeEach(() => {
  vi.useFakeTimers();
  fake = new FakeHost();
  setHostBackend(fake);
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'error').mockImplementation(() => {});
  unrequested = [];
  render(<Probe />);
  act(() => FakeWebSocket.last().open());
});
afterEach(async () => {
  cleanup();
  await act(async () => {
    await vi.runAllTimersAsync();
  });
  document.getElementById('myMessageWrapper')?.remove();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  setHostBackend(null);
});

describe('useAddinRequest', () => {
  it('resolves GET_SHAPE with the path of the next "0" message', async () => {
    const shape = requester.getShape();
    expect(FakeWebSocket.last().sent).toEqual(['21', '01']);
    act(() => FakeWebSocket.last().receive('0/tmp/shape.png'));
    await expect(shape).resolves.toBe('/tmp/shape.png');
    expect(unrequested).toEqual([]);
  });

  it('takes only a "!" answer for GET_SLIDE; other messages pass to onMessage', async () => {
    const slide = requester.getSlide();
    act(() => {
      FakeWebSocket.last().receive('0/tmp/pushed.png');
      FakeWebSocket.last().receive('1about');
      FakeWebSocket.last().receive('0/d/deck.pptx!/d/slide.png');
    });
    await expect(slide).resolves.toEqual({ slidePath: '/d/deck.pptx', picturePath: '/d/slide.png' });
    expect(unrequested.map((u) => u.kind)).toEqual(['picture', 'route']);
  });

  it('times out with a notice, and a late answer then goes to onMessage', async () => {
    const shape = requester.getShape();
    const outcome = shape.catch((err: unknown) => err);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(ADDIN_ANSWER_TIMEOUT_MS);
    });
    expect(await outcome).toBeInstanceOf(AddinRequestTimeout);
    expect(notices()).toEqual(['插件没有响应，请确认演示文稿程序已打开']);
    act(() => FakeWebSocket.last().receive('0/tmp/late.png'));
    expect(unrequested).toEqual([{ kind: 'picture', path: '/tmp/late.png' }]);
  });

  it('a newer request replaces a waiting one, which fails without a notice', async () => {
    const first = requester.getShape().catch((err: unknown) => err);
    const second = requester.getShape();
    act(() => FakeWebSocket.last().receive('0/tmp/b.png'));
    expect(await first).toBeInstanceOf(AddinRequestSuperseded);
    await expect(second).resolves.toBe('/tmp/b.png');
    expect(notices()).toEqual([]);
  });

  it('queues a request made while the add-in is away and answers after the greeting', async () => {
    act(() => FakeWebSocket.last().drop());
    const shape = requester.getShape();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(5000);
    });
    const socket = FakeWebSocket.last();
    act(() => socket.open());
    expect(socket.sent).toEqual(['21', '01']);
    act(() => socket.receive('0/tmp/s.png'));
    await expect(shape).resolves.toBe('/tmp/s.png');
  });
});
