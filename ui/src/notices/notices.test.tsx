import { act } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createRoot } from 'react-dom/client';
import { MESSAGE_DURATION_MS, message, useWindowShown } from '.';

const alerts = () => [...document.querySelectorAll('#myMessageWrapper [role="alert"]')];

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  await act(async () => {
    await vi.runAllTimersAsync();
  });
  vi.useRealTimers();
});

describe('notices', () => {
  it('shows each notice with its kind and removes it after 3 seconds', async () => {
    await act(async () => {
      message.error('bad');
      message.success('');
      message.info('fyi');
    });
    expect(alerts().map((a) => [a.getAttribute('data-notice'), a.textContent])).toEqual([
      ['error', 'bad'],
      ['success', ''],
      ['info', 'fyi'],
    ]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(MESSAGE_DURATION_MS - 10);
    });
    expect(alerts()).toHaveLength(3);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20);
    });
    expect(alerts()).toHaveLength(0);
    expect(document.getElementById('myMessageWrapper')?.childElementCount).toBe(0);
  });

  it('keeps a notice for the time it was given', async () => {
    await act(async () => {
      message.success('short', 1000);
      message.error('longer', 1500);
    });
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1010);
    });
    expect(alerts().map((a) => a.textContent)).toEqual(['longer']);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(alerts()).toHaveLength(0);
  });

  it('closes at a click outside the notice but not at a click on it', async () => {
    await act(async () => {
      message.error('bad');
      await vi.advanceTimersByTimeAsync(10);
    });
    const [alert] = alerts();
    await act(async () => {
      alert?.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      await vi.advanceTimersByTimeAsync(10);
    });
    expect(alerts()).toHaveLength(1);
    await act(async () => {
      document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }));
      await vi.advanceTimersByTimeAsync(10);
    });
    expect(alerts()).toHaveLength(0);
  });

  it('stacks notices that are on screen together so each stays readable', async () => {
    await act(async () => {
      message.error('first');
      message.info('second');
      await vi.advanceTimersByTimeAsync(10);
    });
    const wrapper = document.getElementById('myMessageWrapper');
    expect(wrapper?.style.position).toBe('fixed');
    expect(wrapper?.style.flexDirection).toBe('column');
    // Each notice sits in the stack's flow: none is positioned on its own,
    // which is what made a newer notice cover an older one.
    for (const alert of alerts()) {
      expect(getComputedStyle(alert).position).not.toBe('fixed');
      expect(getComputedStyle(alert).position).not.toBe('absolute');
    }
    expect(alerts().map((a) => a.textContent)).toEqual(['first', 'second']);
    // The older one leaving does not disturb the newer one.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(MESSAGE_DURATION_MS + 10);
      message.success('third');
      await vi.advanceTimersByTimeAsync(10);
    });
    expect(alerts().map((a) => a.textContent)).toEqual(['third']);
  });
});

describe('notices raised behind a hidden window', () => {
  let visibility: DocumentVisibilityState = 'visible';
  beforeEach(() => {
    visibility = 'visible';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });
  const setShown = async (shown: boolean): Promise<void> => {
    visibility = shown ? 'visible' : 'hidden';
    await act(async () => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
  };

  it('wait, then show in order for their full time when the window is next shown', async () => {
    await setShown(false);
    await act(async () => {
      message.error('sign-in failed');
      message.info('second', 1000);
    });
    // Long enough for both to have run out had they been shown at once.
    await act(async () => {
      await vi.advanceTimersByTimeAsync(MESSAGE_DURATION_MS * 3);
    });
    expect(alerts()).toHaveLength(0);
    // A visibility change that leaves the window hidden shows nothing.
    await setShown(false);
    expect(alerts()).toHaveLength(0);

    await setShown(true);
    expect(alerts().map((a) => [a.getAttribute('data-notice'), a.textContent])).toEqual([
      ['error', 'sign-in failed'],
      ['info', 'second'],
    ]);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(MESSAGE_DURATION_MS - 10);
    });
    expect(alerts().map((a) => a.textContent)).toEqual(['sign-in failed']);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(20);
    });
    expect(alerts()).toHaveLength(0);
    // Shown once: hiding and showing again brings nothing back.
    await setShown(false);
    await setShown(true);
    expect(alerts()).toHaveLength(0);
  });

  it('a notice raised while the window is shown appears at once', async () => {
    await act(async () => {
      message.success('saved');
    });
    expect(alerts().map((a) => a.textContent)).toEqual(['saved']);
  });
});

describe('a page notice of its own', () => {
  it('opens only while the window is shown', async () => {
    let visibility: DocumentVisibilityState = 'hidden';
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
    const seen: boolean[] = [];
    function Probe() {
      seen.push(useWindowShown());
      return null;
    }
    const holder = document.createElement('div');
    const root = createRoot(holder);
    await act(async () => root.render(<Probe />));
    expect(seen.at(-1)).toBe(false);
    visibility = 'visible';
    await act(async () => {
      document.dispatchEvent(new Event('visibilitychange'));
    });
    expect(seen.at(-1)).toBe(true);
    await act(async () => root.unmount());
    vi.restoreAllMocks();
  });
});
