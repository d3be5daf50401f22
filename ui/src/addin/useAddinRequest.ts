// Requests to the add-in that expect an answer on the same connection. The
// protocol has no request ids: an answer is recognised only by its form and
// by arriving while a request waits. So each connection keeps at most one
// request waiting; a new request replaces an older one (which fails with
// AddinRequestSuperseded), and an answer that arrives after its request timed
// out finds nothing waiting and is handed to `onMessage` like any message the
// page did not ask for (pages that take pushed pictures use it, others drop it).

import { useCallback, useEffect, useRef } from 'react';
import i18n from '../i18n';
import { logError } from '../host';
import { message as notice } from '../notices';
import { useAddinLink } from './useAddinLink';
import { parseAddinMessage, toAddinMessage, type AddinMessage } from './wire';

/** How long a request waits for the add-in's answer. */
export const ADDIN_ANSWER_TIMEOUT_MS = 15000;

export class AddinRequestTimeout extends Error {
  constructor(readonly request: string) {
    super(`the add-in did not answer ${request}`);
    this.name = 'AddinRequestTimeout';
  }
}

export class AddinRequestSuperseded extends Error {
  constructor(readonly request: string) {
    super(`${request} was replaced by a newer request`);
    this.name = 'AddinRequestSuperseded';
  }
}

export interface SlideAnswer {
  slidePath: string;
  picturePath: string;
}

interface Waiting {
  name: string;
  /** Takes the message if it answers this request. */
  take: (message: AddinMessage, raw: string) => boolean;
  fail: (err: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}

export interface AddinRequestOptions {
  /** Every message that answers no waiting request, read. */
  onMessage?: (message: AddinMessage, raw: string) => void;
  timeoutMs?: number;
  /** Show the "did not answer" notice on a time-out (default true). */
  noticeOnTimeout?: boolean;
}

export interface AddinRequester {
  /** GET_SHAPE: resolves with the path of the selected shape's PNG. */
  getShape: () => Promise<string>;
  /** GET_SLIDE: resolves with the slide's path and its PNG; answers without "!" are not taken. */
  getSlide: () => Promise<SlideAnswer>;
  /** Sends any message on this connection (queued while closed). */
  send: (message: string) => void;
  open: boolean;
}

export function useAddinRequest(options: AddinRequestOptions = {}): AddinRequester {
  const { timeoutMs = ADDIN_ANSWER_TIMEOUT_MS, noticeOnTimeout = true } = options;
  const onMessage = useRef(options.onMessage);
  onMessage.current = options.onMessage;
  const waiting = useRef<Waiting | null>(null);

  const link = useAddinLink({
    onMessage: (raw) => {
      // Every page that makes these requests asks for shape or slide pictures.
      const parsed = parseAddinMessage(raw, { shapeAnswer: true });
      const w = waiting.current;
      if (w && w.take(parsed, raw)) {
        clearTimeout(w.timer);
        waiting.current = null;
        return;
      }
      onMessage.current?.(parsed, raw);
    },
  });
  const send = link.send;

  // A request still waiting when the page goes fails quietly.
  useEffect(
    () => () => {
      const w = waiting.current;
      waiting.current = null;
      if (w) {
        clearTimeout(w.timer);
        w.fail(new AddinRequestSuperseded(w.name));
      }
    },
    [],
  );

  const request = useCallback(
    <T>(name: string, text: string, read: (message: AddinMessage, raw: string) => T | undefined): Promise<T> =>
      new Promise<T>((resolve, reject) => {
        const previous = waiting.current;
        if (previous) {
          clearTimeout(previous.timer);
          previous.fail(new AddinRequestSuperseded(previous.name));
        }
        const entry: Waiting = {
          name,
          take: (message, raw) => {
            const value = read(message, raw);
            if (value === undefined) return false;
            resolve(value);
            return true;
          },
          fail: reject,
          timer: setTimeout(() => {
            if (waiting.current !== entry) return;
            waiting.current = null;
            const err = new AddinRequestTimeout(name);
            logError('addin', `${name} timed out after ${timeoutMs} ms`, err);
            if (noticeOnTimeout) notice.error(i18n.t('The add-in did not answer. Is the presentation program open?'));
            reject(err);
          }, timeoutMs),
        };
        waiting.current = entry;
        send(text);
      }),
    [send, timeoutMs, noticeOnTimeout],
  );

  const getShape = useCallback(
    () =>
      request('GET_SHAPE', toAddinMessage.getShape(), (message, raw) =>
        message.kind === 'picture' || message.kind === 'slide' ? raw.slice(1) : undefined,
      ),
    [request],
  );
  const getSlide = useCallback(
    () =>
      request<SlideAnswer>('GET_SLIDE', toAddinMessage.getSlide(), (message) =>
        message.kind === 'slide' ? { slidePath: message.slidePath, picturePath: message.picturePath } : undefined,
      ),
    [request],
  );
  const sendAny = useCallback((text: string) => void send(text), [send]);

  return { getShape, getSlide, send: sendAny, open: link.open };
}
