// Small HTTP toolkit shared by the stand-in services: a regex router, a
// request context with the buffered body, JSON replies and open CORS.
import type { IncomingMessage, ServerResponse } from 'node:http';

export interface Ctx {
  req: IncomingMessage;
  res: ServerResponse;
  url: URL;
  /** Path below the service's base path, always starting with "/". */
  path: string;
  params: string[];
  body: Buffer;
  /** "http://host:port" as the client addressed us. */
  origin: string;
  /** Base address of the service that matched, e.g. "http://127.0.0.1:18080/account". */
  base: string;
}

export type Handler = (ctx: Ctx) => void | Promise<void>;

interface Route {
  method: string;
  pattern: RegExp;
  handler: Handler;
}

export class Router {
  private routes: Route[] = [];

  add(method: string, pattern: string | RegExp, handler: Handler): this {
    const re = typeof pattern === 'string' ? new RegExp('^' + escapeRegex(pattern) + '$') : pattern;
    this.routes.push({ method, pattern: re, handler });
    return this;
  }

  get(p: string | RegExp, h: Handler): this {
    return this.add('GET', p, h);
  }
  post(p: string | RegExp, h: Handler): this {
    return this.add('POST', p, h);
  }
  put(p: string | RegExp, h: Handler): this {
    return this.add('PUT', p, h);
  }
  delete(p: string | RegExp, h: Handler): this {
    return this.add('DELETE', p, h);
  }

  /** Runs the matching handler; false when no route matched. */
  async dispatch(ctx: Omit<Ctx, 'params'>): Promise<boolean> {
    const method = ctx.req.method === 'HEAD' ? 'GET' : (ctx.req.method ?? 'GET');
    for (const r of this.routes) {
      if (r.method !== method) continue;
      const m = r.pattern.exec(ctx.path);
      if (!m) continue;
      await r.handler({ ...ctx, params: m.slice(1).map((s) => decodeURIComponent(s ?? '')) });
      return true;
    }
    return false;
  }
}

function escapeRegex(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export function setCors(res: ServerResponse): void {
  res.setHeader('Access-Control-Allow-Origin', '*');
  res.setHeader('Access-Control-Allow-Methods', 'GET, POST, PUT, DELETE, OPTIONS');
  res.setHeader('Access-Control-Allow-Headers', 'Content-Type, Authorization, Accept-Language');
  res.setHeader('Access-Control-Max-Age', '600');
}

export function sendJson(res: ServerResponse, status: number, value: unknown): void {
  const text = JSON.stringify(value);
  res.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8' });
  res.end(text);
}

export function sendText(
  res: ServerResponse,
  status: number,
  text: string | Buffer,
  type = 'text/plain; charset=utf-8',
): void {
  res.writeHead(status, { 'Content-Type': type });
  res.end(text);
}

export function sendEmpty(res: ServerResponse, status: number): void {
  res.writeHead(status);
  res.end();
}

/** Reply envelope of the account and material services. */
export function envelope(code: number, message: string, data: unknown = null): Record<string, unknown> {
  return { code, message, detail: message, data };
}

export class BadRequest extends Error {
  constructor(
    message: string,
    readonly status = 400,
    readonly code = 400,
  ) {
    super(message);
  }
}

/** Parses the body as a JSON object; an absent body gives {}. */
export function jsonBody(ctx: Ctx): Record<string, unknown> {
  if (ctx.body.length === 0) return {};
  let value: unknown;
  try {
    value = JSON.parse(ctx.body.toString('utf8'));
  } catch {
    throw new BadRequest('Request body is not valid JSON.');
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new BadRequest('Request body must be a JSON object.');
  }
  return value as Record<string, unknown>;
}

export function str(v: unknown): string {
  return typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v);
}

export function readBody(req: IncomingMessage, limit: number): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on('data', (c: Buffer) => {
      size += c.length;
      if (size > limit) {
        reject(new BadRequest('Request body too large.', 413, 413));
        req.destroy();
        return;
      }
      chunks.push(c);
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}
