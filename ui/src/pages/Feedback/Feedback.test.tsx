import { act, cleanup, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { bytesToBase64, FakeHost, HostError, setHostBackend, type HttpRequest, type HttpResponse } from '../../host';
import i18n from '../../i18n';
import { defaultStore, emptyProfile } from '../../stores';
import { settle } from '../../test/accountHarness';
import { FakeWebSocket } from '../../test/fakeWebSocket';
import { renderRoute } from '../../test/renderRoute';
import { FEEDBACK_PATH, MAX_ATTACHMENT_BYTES } from './feedbackRules';

const SUPPORT = 'http://support.test/support';
let fake: FakeHost;
let requests: HttpRequest[];
let answer: (req: HttpRequest) => HttpResponse;

beforeAll(async () => {
  await import('./Feedback');
});

beforeEach(() => {
  FakeWebSocket.reset();
  vi.stubGlobal('WebSocket', FakeWebSocket);
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
  defaultStore.token = '';
  defaultStore.profile = emptyProfile();
  fake = new FakeHost({ label: 'secondary', config: { supportBase: SUPPORT } });
  requests = [];
  answer = () => ({ status: 200, headers: {}, body: '{"result":"ok"}' });
  fake.handle('http.fetch', (req) => {
    requests.push(req);
    return answer(req);
  });
  setHostBackend(fake);
});

afterEach(async () => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  setHostBackend(null);
  defaultStore.profile = emptyProfile();
  document.getElementById('myMessageWrapper')?.remove();
  await i18n.changeLanguage('zh');
});

async function mountFeedback(): Promise<void> {
  await renderRoute('/feedback');
  await settle();
  act(() => {
    for (const socket of FakeWebSocket.instances) socket.open();
  });
  await settle();
}

const byId = <T extends HTMLElement = HTMLElement>(id: string) => document.getElementById(id) as T;
const textarea = () => byId<HTMLTextAreaElement>('feedback-content');
const email = () => byId<HTMLInputElement>('feedback-email');

function pngFile(name: string, size: number, type = 'image/png'): File {
  const bytes = new Uint8Array(size);
  bytes.set([0x89, 0x50, 0x4e, 0x47]);
  bytes[size - 1] = 7;
  return new File([bytes], name, { type });
}

/** Gives a slot's upload box a file; waits until the slot shows it, or the refusal notice names it. */
async function choose(slot: number, file: File): Promise<void> {
  const input = byId<HTMLInputElement>(`slot-${slot}-input`);
  Object.defineProperty(input, 'files', { value: [file], configurable: true });
  fireEvent.change(input);
  await vi.waitFor(
    () => {
      const taken = byId(`slot-${slot}-image`)?.getAttribute('data-file-name') === file.name;
      const refused = notice('error')?.includes(file.name) ?? false;
      if (!taken && !refused) throw new Error(`slot ${slot} has not taken or refused ${file.name} yet`);
    },
    { timeout: 10_000 },
  );
  await settle();
}

function fill(feedback: string, contact: string): void {
  fireEvent.change(textarea(), { target: { value: feedback } });
  fireEvent.change(email(), { target: { value: contact } });
}

async function submit(): Promise<void> {
  fireEvent.click(byId('feedback-submit'));
  await settle(40);
}

const feedbackRequests = () => requests.filter((r) => r.url === SUPPORT + FEEDBACK_PATH);
const sentBody = () => {
  const body = feedbackRequests().at(-1)?.body;
  return body?.type === 'json' ? (body.json as Record<string, unknown>) : undefined;
};
const notice = (kind: 'error' | 'success') =>
  document.querySelector(`[data-feedback-notice="${kind}"]`)?.textContent ?? null;

describe('feedback page', { timeout: 30_000 }, () => {
  it('sends the text, the contact in lower case, the chip text and two attachments in slot order', async () => {
    await mountFeedback();
    expect(fake.window).toMatchObject({ width: 453, height: 706, centered: 1 });
    expect(fake.logs).toContain('[Feedback] zh');
    fireEvent.click(screen.getByRole('button', { name: '错误反馈' }));
    const second = pngFile('second.png', 40);
    const first = pngFile('first.jpg', 30, 'image/jpeg');
    await choose(2, second);
    await choose(0, first);
    fill('It crashes on insert', 'Ada@Example.COM');
    await submit();

    expect(feedbackRequests()).toHaveLength(1);
    const req = feedbackRequests()[0] as HttpRequest;
    expect(req.method).toBe('POST');
    expect(req.headers['Content-Type']).toBe('application/json');
    expect(req.headers.Authorization).toBeUndefined();
    expect(sentBody()).toEqual({
      user_email: 'ada@example.com',
      content: 'It crashes on insert',
      subject: '错误反馈',
      attachments: [
        { FileName: 'first.jpg', Content: bytesToBase64(new Uint8Array(await first.arrayBuffer())) },
        { FileName: 'second.png', Content: bytesToBase64(new Uint8Array(await second.arrayBuffer())) },
      ],
    });
    expect(notice('success')).toBe('提交成功');
    // Everything keeps its content.
    expect(textarea().value).toBe('It crashes on insert');
    expect(byId('slot-0-image')).toBeTruthy();
    expect(screen.getByRole('button', { name: '错误反馈' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('without a chip sends "Not Selected" and an empty attachment list; a second click clears a chip', async () => {
    await mountFeedback();
    const chip = screen.getByRole('button', { name: '界面反馈' });
    fireEvent.click(chip);
    fireEvent.click(chip);
    expect(chip.getAttribute('aria-pressed')).toBe('false');
    fill('Nice', 'ada@example.com');
    await submit();
    expect(sentBody()).toMatchObject({ subject: 'Not Selected', attachments: [] });
  });

  it('sends the chip text of the current language', async () => {
    await act(() => i18n.changeLanguage('en'));
    await mountFeedback();
    fireEvent.click(screen.getByRole('button', { name: 'Functional Feedback' }));
    fill('Nice', 'ada@example.com');
    await submit();
    expect(sentBody()).toMatchObject({ subject: 'Functional Feedback' });
  });

  it('takes a file of exactly 1242880 bytes and refuses one byte more, with a notice that stays until a file is taken', async () => {
    await mountFeedback();
    await choose(1, pngFile('big.png', MAX_ATTACHMENT_BYTES + 1));
    expect(byId('slot-1-image')).toBeNull();
    // The reason in the page's language, not the drop zone's developer text.
    expect(notice('error')).toBe('文件 big.png 被拒绝。\n原因： 文件大于 1.2 MB');
    // Clicks elsewhere leave it.
    fireEvent.click(textarea());
    expect(notice('error')).not.toBeNull();
    await choose(1, pngFile('edge.png', MAX_ATTACHMENT_BYTES));
    expect(byId('slot-1-image').getAttribute('data-file-name')).toBe('edge.png');
    expect(notice('error')).toBeNull();
  });

  it('refuses other file types', async () => {
    await mountFeedback();
    await choose(0, new File(['GIF89a'], 'anim.gif', { type: 'image/gif' }));
    expect(byId('slot-0-image')).toBeNull();
    expect(notice('error')).toContain('anim.gif');
  });

  it('empties a slot with its delete button; the first slot says "delete image", the others "remove" (through the tables)', async () => {
    await mountFeedback();
    await choose(0, pngFile('a.png', 10));
    await choose(3, pngFile('d.png', 10));
    expect(byId('slot-0-delete').getAttribute('aria-label')).toBe('删除图片');
    expect(byId('slot-3-delete').getAttribute('aria-label')).toBe('移除');
    fireEvent.click(byId('slot-0-delete'));
    await settle();
    expect(byId('slot-0-image')).toBeNull();
    expect(byId('slot-0-dropzone')).toBeTruthy();
    fill('x', 'ada@example.com');
    await submit();
    expect((sentBody()?.attachments as { FileName: string }[]).map((a) => a.FileName)).toEqual(['d.png']);
  });

  it.each([
    ['a phone number', 'x', '13800000000', 'feedback-email'],
    ['empty feedback', '', 'ada@example.com', 'feedback-content'],
  ])('refuses %s: no request, the field outlined', async (_what, text, contact, field) => {
    await mountFeedback();
    fill(text, contact);
    await submit();
    expect(feedbackRequests()).toEqual([]);
    expect(byId(field).getAttribute('aria-invalid')).toBe('true');
    expect(notice('success')).toBeNull();
  });

  it('a failed submission shows an error notice, never the success notice, and frees the button', async () => {
    await mountFeedback();
    answer = () => ({ status: 500, headers: {}, body: '{"message":"boom"}' });
    fill('x', 'ada@example.com');
    await submit();
    expect(notice('success')).toBeNull();
    expect(document.getElementById('myMessageWrapper')?.textContent).toBe('网络错误，请重试。');
    expect(byId<HTMLButtonElement>('feedback-submit').disabled).toBe(false);
    fake.handle('http.fetch', () => {
      throw new HostError('connection refused', 'http.fetch');
    });
    await submit();
    expect(notice('success')).toBeNull();
    expect(byId<HTMLButtonElement>('feedback-submit').disabled).toBe(false);
  });

  it('shows the overlay and disables the button while sending; the success notice goes after 3 seconds', async () => {
    await mountFeedback();
    let release: () => void = () => undefined;
    fake.handle(
      'http.fetch',
      () =>
        new Promise<HttpResponse>((done) => {
          release = () => done({ status: 200, headers: {}, body: '' });
        }),
    );
    fill('x', 'ada@example.com');
    await submit();
    expect(byId<HTMLButtonElement>('feedback-submit').disabled).toBe(true);
    expect(screen.getByRole('progressbar')).toBeTruthy();
    vi.useFakeTimers();
    await act(async () => release());
    await act(async () => {
      await Promise.resolve();
    });
    expect(notice('success')).toBe('提交成功');
    expect(byId<HTMLButtonElement>('feedback-submit').disabled).toBe(false);
    await act(async () => {
      vi.advanceTimersByTime(2900);
    });
    expect(notice('success')).not.toBeNull();
    await act(async () => {
      vi.advanceTimersByTime(200);
    });
    expect(notice('success')).toBeNull();
  });

  it('puts an image the add-in pushes into the first empty slot as "tmp.png"', async () => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
    fake.files.set('/tmp/shot.png', png);
    await mountFeedback();
    await choose(0, pngFile('mine.png', 10));
    act(() => {
      for (const socket of FakeWebSocket.instances) socket.receive('0/tmp/shot.png');
    });
    await settle(20);
    expect(byId('slot-1-image').getAttribute('data-file-name')).toBe('tmp.png');
    // An address that cannot be read changes nothing.
    act(() => {
      for (const socket of FakeWebSocket.instances) socket.receive('0/tmp/missing.png');
    });
    await settle(20);
    expect(byId('slot-2-image')).toBeNull();
    fill('x', 'ada@example.com');
    await submit();
    expect(sentBody()?.attachments).toEqual([
      expect.objectContaining({ FileName: 'mine.png' }),
      { FileName: 'tmp.png', Content: bytesToBase64(png) },
    ]);
  });

  it("prefills the contact with the profile's e-mail, fetching the profile when it lacks one", async () => {
    defaultStore.token = 'tok-1';
    answer = (req) =>
      req.url.endsWith('/profiles/')
        ? { status: 200, headers: {}, body: JSON.stringify({ ...emptyProfile(), email: 'ada@example.com' }) }
        : { status: 200, headers: {}, body: '' };
    await mountFeedback();
    await settle(20);
    expect(requests.some((r) => r.url.endsWith('/profiles/'))).toBe(true);
    expect(email().value).toBe('ada@example.com');
  });

  describe('every visit starts as a first open', () => {
    const openSockets = () => FakeWebSocket.instances.filter((s) => s.readyState === FakeWebSocket.OPEN);
    const routeMessage = (text: string) =>
      act(() => {
        for (const socket of openSockets()) socket.receive(text);
      });
    /** Opens the links the pages made since; answers how many are open. */
    const connect = async (): Promise<number> => {
      await settle();
      act(() => {
        for (const s of FakeWebSocket.instances) if (s.readyState === FakeWebSocket.CONNECTING) s.open();
      });
      await settle();
      return openSockets().length;
    };

    it.each([
      ['through another page', ['4about', '4feedback']],
      ['by a route message to the page already shown', ['4feedback']],
    ])('%s: no field, chip, attachment, notice or link of the last visit is left', async (_how, messages) => {
      const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 9]);
      fake.files.set('/tmp/shot.png', png);
      await mountFeedback();
      const links = openSockets().length;
      // Fill everything the page holds: chip, both fields, an attachment of
      // each kind, the success notice, then a refusal notice.
      fireEvent.click(screen.getByRole('button', { name: '错误反馈' }));
      fill('It crashes on insert', 'ada@example.com');
      await choose(0, pngFile('mine.png', 10));
      routeMessage('0/tmp/shot.png');
      await vi.waitFor(() => expect(byId('slot-1-image')?.getAttribute('data-file-name')).toBe('tmp.png'));
      await submit();
      expect(notice('success')).toBe('提交成功');
      await choose(2, new File(['GIF89a'], 'anim.gif', { type: 'image/gif' }));
      expect(notice('error')).toContain('anim.gif');
      fireEvent.blur(email());

      const centred = fake.window.centered;
      for (const m of messages) {
        routeMessage(m);
        await connect();
      }
      await vi.waitFor(() => expect(document.querySelector('[data-page="Feedback"]')).toBeTruthy());
      // The window is centred again for this visit, as at a first open.
      expect(fake.window.centered).toBe(centred + messages.length);

      expect(textarea().value).toBe('');
      expect(email().value).toBe('');
      expect(textarea().getAttribute('aria-invalid')).not.toBe('true');
      expect(screen.getByRole('button', { name: '错误反馈' }).getAttribute('aria-pressed')).toBe('false');
      for (const slot of [0, 1, 2, 3]) expect(byId(`slot-${slot}-image`)).toBeNull();
      expect(notice('success')).toBeNull();
      expect(notice('error')).toBeNull();
      // The page's add-in link is a new one, and the old one is closed: one
      // pushed picture fills one slot.
      expect(openSockets()).toHaveLength(links);
      routeMessage('0/tmp/shot.png');
      await vi.waitFor(() => expect(byId('slot-0-image')?.getAttribute('data-file-name')).toBe('tmp.png'));
      await settle(20);
      expect(byId('slot-1-image')).toBeNull();
      // And the fresh form sends only what this visit entered.
      fill('Second visit', 'bob@example.com');
      await submit();
      expect(sentBody()).toEqual({
        user_email: 'bob@example.com',
        content: 'Second visit',
        subject: 'Not Selected',
        attachments: [{ FileName: 'tmp.png', Content: bytesToBase64(png) }],
      });
    });
  });
});
