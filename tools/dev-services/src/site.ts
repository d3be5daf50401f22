// The vendor web site (version manifest and the pages the program opens in a
// browser) and the public echo endpoint used for offline detection.
import type { Config } from './config.js';
import { Router, sendJson, sendText } from './http.js';
import { blank, encodePng, fillRect, type Rgba } from './images.js';
import { rng } from './prng.js';

/** Where the site publishes the picture of its official channel's QR code. */
export const CHANNEL_QR_PATH = '/static/lumora-channel-qr.png';

/**
 * A stand-in for the official channel's QR picture: a 29 x 29 module grid
 * with the three corner marks and seeded modules between them, 8 px a
 * module with a 4-module margin. It looks like what the about page shows; it
 * encodes nothing.
 */
export function channelQrPicture(): Buffer {
  const modules = 29;
  const scale = 8;
  const margin = 4;
  const side = (modules + 2 * margin) * scale;
  const bm = blank(side, side);
  const white: Rgba = [255, 255, 255, 255];
  const dark: Rgba = [0x1d, 0x1d, 0x1f, 255];
  fillRect(bm, 0, 0, side, side, white);
  const cell = (x: number, y: number, c: Rgba) =>
    fillRect(bm, (margin + x) * scale, (margin + y) * scale, scale, scale, c);
  const finder = (x0: number, y0: number) => {
    for (let y = 0; y < 7; y++)
      for (let x = 0; x < 7; x++) {
        const ring = x === 0 || y === 0 || x === 6 || y === 6;
        const core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        cell(x0 + x, y0 + y, ring || core ? dark : white);
      }
  };
  const inFinder = (x: number, y: number) =>
    (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
  const r = rng(0x5eed);
  for (let y = 0; y < modules; y++)
    for (let x = 0; x < modules; x++) if (!inFinder(x, y) && r() < 0.5) cell(x, y, dark);
  finder(0, 0);
  finder(modules - 7, 0);
  finder(0, modules - 7);
  return encodePng(bm);
}

function page(title: string, body: string): string {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${title}</title></head><body style="font-family:sans-serif;margin:2em"><h1>${title}</h1><p>${body}</p></body></html>`;
}

export function siteRouter(config: Config): Router {
  const r = new Router();
  r.get('/static/lumora-version.json', (ctx) => sendJson(ctx.res, 200, { version: 'v' + config.manifestVersion }));
  const qr = channelQrPicture();
  r.get(CHANNEL_QR_PATH, (ctx) => sendText(ctx.res, 200, qr, 'image/png'));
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
