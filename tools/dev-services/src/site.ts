// The vendor web site (version manifest and the pages the program opens in a
// browser) and the public echo endpoint used for offline detection.
import type { Config } from './config.js';
import { Router, sendJson, sendText } from './http.js';

function page(title: string, body: string): string {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body style="font-family:sans-serif;margin:2em"><h1>${title}</h1><p>${body}</p></body></html>`;
}

export function siteRouter(config: Config): Router {
  const r = new Router();
  r.get('/static/lumora-version.json', (ctx) => sendJson(ctx.res, 200, { version: 'v' + config.manifestVersion }));
  r.get('/', (ctx) =>
    sendText(ctx.res, 200, page('LUMORA (development site)', 'Home page stand-in.'), 'text/html; charset=utf-8'),
  );
  r.get(`/${encodeURIComponent('引用方式汇总')}.html`, (ctx) =>
    sendText(ctx.res, 200, page('引用方式汇总', 'Citation guide stand-in.'), 'text/html; charset=utf-8'),
  );
  r.get(`/${encodeURIComponent('版权申明')}.html`, (ctx) =>
    sendText(ctx.res, 200, page('版权申明', 'Rights statement stand-in.'), 'text/html; charset=utf-8'),
  );
  return r;
}

export function echoRouter(): Router {
  const r = new Router();
  const echo = (ctx: Parameters<Parameters<Router['get']>[1]>[0]) =>
    sendJson(ctx.res, 200, { ok: true, method: ctx.req.method, path: ctx.path, time: new Date().toISOString() });
  r.get(/^\/.*$/, echo);
  r.post(/^\/.*$/, echo);
  return r;
}
