// The simulated presentation add-in: a WebSocket server that tells the host's
// connection from page connections by their greeting, answers requests as the
// add-in would, and keeps a virtual slide plus a log of every message.
import { WebSocketServer, WebSocket } from 'ws';
import type { AddressInfo } from 'node:net';
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import type { Config } from './config.js';
import {
  describeQuickTools,
  describeRandomize,
  describeSelection,
  describeTools,
  GREETING_HOST,
  GREETING_PAGE,
  PAGE_CODE,
  splitInsertImage,
} from './protocol.js';
import { shapePng, slidePng, slidePptx } from './pictures.js';

export type Kind = 'host' | 'page' | 'unknown';
export type Scenario = 'a' | 'w' | 's';

export interface LoggedMessage {
  seq: number;
  time: string;
  /** "refused": a text that broke the protocol; it is no received message. */
  dir: 'in' | 'out' | 'refused';
  conn: number;
  kind: Kind;
  text: string;
  /** What the simulator made of it. */
  note?: string;
}

const DIR_MARK: Record<LoggedMessage['dir'], string> = { in: '<-', out: '->', refused: '<-x' };

export interface SlideImage {
  seq: number;
  source: 'address' | 'file';
  location: string;
  width: number | null;
  height: number | null;
  mediaId: number | null;
  error?: string;
}

export interface Slide {
  images: SlideImage[];
  theme: string[] | null;
  randomize: { raw: string; words: string } | null;
  selection: { raw: string; words: string } | null;
  tools: { raw: string; words: string } | null;
  quickTools: { raw: string; words: string } | null;
  language: string | null;
  /** Sign-in state as last reported by the host or a page. */
  signedIn: boolean | null;
  activations: number;
  lastStoreAnswer: { key: string; value: string } | null;
  headimgurl: string | null;
}

interface Conn {
  id: number;
  ws: WebSocket;
  kind: Kind;
}

const DOWNLOAD_LIMIT = 30 * 1024 * 1024;
const FILE_LIMIT = 50 * 1024 * 1024;
const IMAGE_TYPES: Record<string, string> = {
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.jpeg': 'image/jpeg',
  '.gif': 'image/gif',
  '.bmp': 'image/bmp',
  '.svg': 'image/svg+xml',
  '.webp': 'image/webp',
};
/**
 * Origins a connection may come from: none (the host, a native client) or our
 * pages'. A web page open in a browser sends its own origin and is refused,
 * so a site cannot drive the add-in or read the paths it answers with.
 */
const ALLOWED_ORIGINS = new Set([undefined, 'lumora://localhost']);
/** A store answer is matched to the last GET_STORE asked within this time. */
const STORE_ANSWER_WINDOW_MS = 3000;

function emptySlide(): Slide {
  return {
    images: [],
    theme: null,
    randomize: null,
    selection: null,
    tools: null,
    quickTools: null,
    language: null,
    signedIn: null,
    activations: 0,
    lastStoreAnswer: null,
    headimgurl: null,
  };
}

export class AddinSimulator {
  messages: LoggedMessage[] = [];
  slide: Slide = emptySlide();
  scenario: Scenario = 'a';
  media = new Map<number, { bytes: Buffer; type: string }>();
  private conns = new Map<number, Conn>();
  private seq = 0;
  private connSeq = 0;
  private mediaSeq = 0;
  private fileSeq = 0;
  private pendingStore: { key: string; at: number } | null = null;
  private wss: WebSocketServer | null = null;
  private workDir = '';
  private ownWorkDir = false;
  /** Work in flight (downloads, file writes), so tests and shutdown can wait for it. */
  private pending = new Set<Promise<unknown>>();

  constructor(private readonly config: Config) {}

  log(line: string): void {
    if (this.config.verbose) process.stdout.write(line + '\n');
  }

  async listen(): Promise<number> {
    if (this.config.workDir) {
      this.workDir = this.config.workDir;
      await mkdir(this.workDir, { recursive: true });
    } else {
      this.workDir = await mkdtemp(join(tmpdir(), 'lumora-addin-simulator-'));
      this.ownWorkDir = true;
    }
    const wss = new WebSocketServer({
      host: this.config.host,
      port: this.config.wsPort,
      verifyClient: ({ origin }: { origin?: string }) => {
        const ok = ALLOWED_ORIGINS.has(origin || undefined);
        if (!ok) this.log(`[addin-simulator] refused a connection from origin ${JSON.stringify(origin)}`);
        return ok;
      },
    });
    this.wss = wss;
    await new Promise<void>((resolve, reject) => {
      wss.once('listening', resolve);
      wss.once('error', reject);
    });
    wss.on('error', (e) => process.stderr.write(`[addin-simulator] WebSocket server error: ${e.message}\n`));
    wss.on('connection', (ws) => this.accept(ws));
    return (wss.address() as AddressInfo).port;
  }

  async close(): Promise<void> {
    const wss = this.wss;
    this.wss = null;
    if (wss) {
      for (const c of this.conns.values()) c.ws.terminate();
      await new Promise<void>((resolve) => wss.close(() => resolve()));
    }
    await this.idle();
    if (this.ownWorkDir) await rm(this.workDir, { recursive: true, force: true });
  }

  /** Resolves when no download or file work is in flight. */
  async idle(): Promise<void> {
    while (this.pending.size) await Promise.allSettled([...this.pending]);
  }

  reset(): void {
    this.messages = [];
    this.slide = emptySlide();
    this.scenario = 'a';
    this.media.clear();
    this.pendingStore = null;
  }

  connections(): { id: number; kind: Kind }[] {
    return [...this.conns.values()].map(({ id, kind }) => ({ id, kind }));
  }

  /** Sends a text to the host connection(s); returns how many got it. */
  sendToHost(text: string, note?: string): number {
    return this.sendTo((c) => c.kind === 'host', text, note);
  }

  /** Sends a text to every page connection, as the add-in does; each page filters by prefix. */
  sendToPages(text: string, note?: string): number {
    return this.sendTo((c) => c.kind === 'page', text, note);
  }

  /** Asks the host for a stored value ("6" + key); the answer is matched by arrival. */
  askStore(key: string): number {
    this.pendingStore = { key, at: Date.now() };
    return this.sendToHost('6' + key);
  }

  private sendTo(pred: (c: Conn) => boolean, text: string, note?: string): number {
    let n = 0;
    for (const c of this.conns.values()) {
      if (!pred(c) || c.ws.readyState !== WebSocket.OPEN) continue;
      c.ws.send(text);
      this.record('out', c, text, note);
      n++;
    }
    if (n === 0) this.log(`[addin-simulator] no connection to send "${text}" to`);
    return n;
  }

  private reply(c: Conn, text: string, note?: string): void {
    if (c.ws.readyState !== WebSocket.OPEN) return;
    c.ws.send(text);
    this.record('out', c, text, note);
  }

  private record(dir: LoggedMessage['dir'], c: Conn, text: string, note?: string): void {
    this.messages.push({ seq: ++this.seq, time: new Date().toISOString(), dir, conn: c.id, kind: c.kind, text, note });
    if (this.messages.length > 5000) this.messages.splice(0, this.messages.length - 5000);
    this.log(
      `[addin-simulator] ${DIR_MARK[dir]} #${c.id} ${c.kind} ${JSON.stringify(text)}${note ? ' (' + note + ')' : ''}`,
    );
  }

  private track<T>(p: Promise<T>): void {
    const wrapped = p.catch((e: unknown) => process.stderr.write(`[addin-simulator] ${(e as Error).stack ?? e}\n`));
    this.pending.add(wrapped);
    void wrapped.finally(() => this.pending.delete(wrapped));
  }

  private accept(ws: WebSocket): void {
    const c: Conn = { id: ++this.connSeq, ws, kind: 'unknown' };
    this.conns.set(c.id, c);
    this.log(`[addin-simulator] connection #${c.id} opened`);
    ws.on('message', (data, isBinary) => {
      // Binary frames carry nothing of the protocol.
      if (isBinary) return;
      this.onText(c, data.toString());
    });
    ws.on('close', () => {
      this.conns.delete(c.id);
      this.log(`[addin-simulator] connection #${c.id} (${c.kind}) closed`);
    });
    ws.on('error', (e) => process.stderr.write(`[addin-simulator] connection #${c.id}: ${e.message}\n`));
  }

  private onText(c: Conn, text: string): void {
    if (text === GREETING_HOST || text === GREETING_PAGE) {
      const kind: Kind = text === GREETING_HOST ? 'host' : 'page';
      const first = c.kind === 'unknown';
      if (!first && c.kind !== kind) {
        this.record('in', c, text, `greeting of a ${kind} on a ${c.kind} connection: ignored`);
        return;
      }
      c.kind = kind;
      this.record('in', c, text, first ? `greeting: ${kind}` : 'repeated greeting');
      if (first && kind === 'host' && this.config.showOnConnect) this.reply(c, '00', 'show the main window');
      return;
    }
    // Every text to the add-in but a greeting starts with "0". One without it is
    // a protocol fault of the sender, kept out of what was received, so a
    // front end that lost the prefix cannot pass a test that waits for its text.
    if (!text.startsWith('0')) {
      this.record('refused', c, text, 'refused: no leading "0"');
      process.stderr.write(
        `[addin-simulator] refused ${JSON.stringify(text)} from #${c.id} (${c.kind}): no leading "0"\n`,
      );
      return;
    }
    if (c.kind === 'host') this.onHostText(c, text.slice(1));
    else this.onPageText(c, text[1] ?? '', text.slice(2));
  }

  /** Texts of the host, after the "0" prefix. */
  private onHostText(c: Conn, body: string): void {
    const p = this.pendingStore;
    if (p && Date.now() - p.at < STORE_ANSWER_WINDOW_MS) {
      this.pendingStore = null;
      this.slide.lastStoreAnswer = { key: p.key, value: body };
      this.record('in', c, '0' + body, `store answer for "${p.key}"`);
      return;
    }
    if (body === '40' || body === '41') {
      this.slide.signedIn = body === '41';
      this.record('in', c, '0' + body, body === '41' ? 'host: signed in' : 'host: signed out');
      return;
    }
    if (body.startsWith('5')) {
      const [key, ...rest] = body.slice(1).split(',');
      if (key === 'headimgurl') this.slide.headimgurl = rest.join(',');
      this.record('in', c, '0' + body, `store notice ${key}`);
      return;
    }
    this.record('in', c, '0' + body, 'unsolicited store value');
  }

  /** Page requests: "0" + code + payload. */
  private onPageText(c: Conn, code: string, payload: string): void {
    const text = '0' + code + payload;
    const s = this.slide;
    switch (code) {
      case PAGE_CODE.INSERT_THEME:
        s.theme = payload.split(',').filter(Boolean);
        return this.record('in', c, text, `theme colours ${s.theme.join(' ')}`);
      case PAGE_CODE.GET_SHAPE:
        this.record('in', c, text, 'get the selected shape');
        return this.track(this.answerShape(c));
      case PAGE_CODE.RANDOMIZE:
        s.randomize = { raw: payload, words: describeRandomize(payload) };
        return this.record('in', c, text, s.randomize.words);
      case PAGE_CODE.SELECTION: {
        s.selection = { raw: payload, words: describeSelection(payload) };
        this.record('in', c, text, s.selection.words);
        // The add-in reports the outcome to the pages.
        if (payload === '1') this.sendToPages('21', 'shapes are selected');
        else if (/^0[01]{8}$/.test(payload)) this.sendToPages('22', 'smart selection done');
        return;
      }
      case PAGE_CODE.UPDATE_LOGIN_STATUS:
        if (payload === '0' || payload === '1') s.signedIn = payload === '1';
        return this.record(
          'in',
          c,
          text,
          payload === '1' ? 'page: signed in' : payload === '0' ? 'page: signed out' : 'unreadable login status',
        );
      case PAGE_CODE.INSERT_IMAGE:
        this.record('in', c, text, `insert image (scenario "${this.scenario}")`);
        return this.track(this.insertImage(payload));
      case PAGE_CODE.ACTIVATE_WINDOW:
        s.activations++;
        return this.record('in', c, text, 'activate the presentation window');
      case PAGE_CODE.SET_VISIBLE_EDIT_TOOLS:
        s.tools = { raw: payload, words: describeTools(payload) };
        return this.record('in', c, text, s.tools.words);
      case PAGE_CODE.SET_LANGUAGE:
        s.language = payload === '1' ? 'Chinese' : payload === '0' ? 'English' : `unknown "${payload}"`;
        return this.record('in', c, text, `language ${s.language}`);
      case PAGE_CODE.SET_QUICKTOOLS:
        s.quickTools = { raw: payload, words: describeQuickTools(payload) };
        return this.record('in', c, text, s.quickTools.words);
      case PAGE_CODE.GET_SLIDE:
        this.record('in', c, text, 'get the selected slide');
        return this.track(this.answerSlide(c));
      case PAGE_CODE.INSERT_IMAGE_FILE:
        this.record('in', c, text, 'insert image file');
        return this.track(this.insertFile(payload));
      default:
        return this.record('in', c, text, `unknown command "${code}": ignored`);
    }
  }

  private nextPath(stem: string, ext: string): string {
    return join(this.workDir, `${stem}-${++this.fileSeq}${ext}`);
  }

  private async answerShape(c: Conn): Promise<void> {
    const path = this.nextPath('shape', '.png');
    await writeFile(path, shapePng(this.slide.theme ?? []));
    this.reply(c, '0' + path, 'shape picture');
  }

  private async answerSlide(c: Conn): Promise<void> {
    const png = slidePng(this.slide.theme ?? []);
    const pngPath = this.nextPath('slide', '.png');
    const pptxPath = pngPath.replace(/\.png$/, '.pptx');
    await writeFile(pngPath, png);
    await writeFile(pptxPath, slidePptx(png));
    this.reply(c, `0${pptxPath}!${pngPath}`, 'slide and its picture');
  }

  private addMedia(bytes: Buffer, type: string): number {
    const id = ++this.mediaSeq;
    this.media.set(id, { bytes, type });
    return id;
  }

  private async insertImage(payload: string): Promise<void> {
    const { address, width, height } = splitInsertImage(payload);
    const scenario = this.scenario;
    if (scenario !== 'a') {
      this.sendToHost(scenario, scenario === 'w' ? 'previous download still running' : 'no slide selected');
      return;
    }
    // Shown at once, in request order; the picture follows when downloaded.
    const img: SlideImage = {
      seq: this.slide.images.length + 1,
      source: 'address',
      location: address,
      width,
      height,
      mediaId: null,
    };
    this.slide.images.push(img);
    try {
      const url = new URL(address);
      if (url.protocol !== 'http:' && url.protocol !== 'https:')
        throw new Error(`unsupported address scheme ${url.protocol}`);
      const res = await fetch(url, { signal: AbortSignal.timeout(15000) });
      if (!res.ok) throw new Error(`download answered HTTP ${res.status}`);
      const bytes = Buffer.from(await res.arrayBuffer());
      if (bytes.length > DOWNLOAD_LIMIT) throw new Error(`download larger than ${DOWNLOAD_LIMIT} bytes`);
      img.mediaId = this.addMedia(bytes, res.headers.get('content-type') ?? 'application/octet-stream');
    } catch (e) {
      // The add-in has no failure answer; the page keeps waiting, as it would.
      img.error = (e as Error).message;
      process.stderr.write(`[addin-simulator] cannot download ${address}: ${img.error}\n`);
      return;
    }
    this.sendToHost('a', 'inserted');
    this.sendToHost('k1', 'download completed');
  }

  private async insertFile(path: string): Promise<void> {
    const img: SlideImage = {
      seq: this.slide.images.length + 1,
      source: 'file',
      location: path,
      width: null,
      height: null,
      mediaId: null,
    };
    this.slide.images.push(img);
    try {
      const type = IMAGE_TYPES[extname(path).toLowerCase()];
      if (!type) throw new Error('not an image file');
      const info = await stat(path);
      if (!info.isFile() || info.size > FILE_LIMIT) throw new Error('not a regular file of a reasonable size');
      img.mediaId = this.addMedia(await readFile(path), type);
    } catch (e) {
      img.error = (e as Error).message;
      process.stderr.write(`[addin-simulator] cannot insert file ${path}: ${img.error}\n`);
    }
  }
}
