// Bounded waiting on a condition, instead of fixed sleeps.

export interface WaitOptions {
  timeoutMs?: number;
  intervalMs?: number;
  /** Adds the current state to the timeout error. */
  describe?: () => Promise<string> | string;
}

/** Polls `check` until it answers true; throws after the timeout. An error thrown by `check` ends the wait. */
export async function waitFor(
  what: string,
  check: () => boolean | Promise<boolean>,
  opts: WaitOptions = {},
): Promise<void> {
  const timeoutMs = opts.timeoutMs ?? 10_000;
  const intervalMs = opts.intervalMs ?? 100;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() >= deadline) {
      let state = '';
      if (opts.describe) {
        try {
          state = `; ${await opts.describe()}`;
        } catch (e) {
          state = `; (state unavailable: ${(e as Error).message})`;
        }
      }
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${state}`);
    }
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

/** Rejects when `promise` has not settled within `ms`. */
export async function withTimeout<T>(what: string, promise: Promise<T>, ms: number): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const timeout = new Promise<never>((_, fail) => {
    timer = setTimeout(() => fail(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

interface Boxed {
  boundingBox(): Promise<{ x: number; y: number; width: number; height: number } | null>;
}

/**
 * Waits until an element has stopped moving: menus and lists grow in, and a
 * click during that animation lands on whatever is under the old position.
 */
export async function waitForStill(element: Boxed, what: string, timeoutMs = 10_000): Promise<void> {
  let last = '';
  await waitFor(
    `${what} to stop moving`,
    async () => {
      const now = JSON.stringify(await element.boundingBox());
      const still = now === last && now !== 'null';
      last = now;
      return still;
    },
    { timeoutMs, intervalMs: 60, describe: () => last },
  );
}
