// Admin API for tests and developers: what was received, injected faults
// (and replies held back until released),
// verification codes, feedback, token revocation, WeChat scans and reset.
import { BadRequest, jsonBody, Router, sendJson, str } from './http.js';
import type { DevServices } from './server.js';

export function adminRouter(s: DevServices): Router {
  const r = new Router();

  r.get('/requests', (ctx) => {
    const q = ctx.url.searchParams;
    const service = q.get('service');
    const path = q.get('path');
    const since = Number(q.get('since') ?? 0);
    sendJson(
      ctx.res,
      200,
      s.received.filter((x) => x.seq > since && (!service || x.service === service) && (!path || x.path === path)),
    );
  });
  r.delete('/requests', (ctx) => {
    s.received = [];
    sendJson(ctx.res, 200, { ok: true });
  });

  r.get('/inject', (ctx) => sendJson(ctx.res, 200, s.rules));
  r.post('/inject', (ctx) => {
    const b = jsonBody(ctx);
    const path = str(b.path);
    if (!path.startsWith('/')) throw new BadRequest('path must start with "/".');
    const num = (v: unknown) => (v === undefined || v === null ? undefined : Number(v));
    const rule = s.addRule({
      path,
      method: b.method ? str(b.method) : undefined,
      status: num(b.status),
      delayMs: num(b.delayMs),
      body: b.body === undefined ? undefined : typeof b.body === 'string' ? b.body : JSON.stringify(b.body),
      malformed: b.malformed === true,
      times: num(b.times),
      hold: b.hold === true,
    });
    sendJson(ctx.res, 200, rule);
  });
  // Requests held by rules with "hold", and their release.
  r.get('/held', (ctx) =>
    sendJson(
      ctx.res,
      200,
      s.held.map(({ rule, method, path }) => ({ rule, method, path })),
    ),
  );
  r.post('/release', (ctx) => {
    const b = jsonBody(ctx);
    sendJson(ctx.res, 200, { released: s.release(b.rule === undefined ? undefined : Number(b.rule)) });
  });
  r.delete('/inject', (ctx) => {
    s.rules = [];
    sendJson(ctx.res, 200, { ok: true });
  });

  r.get('/codes', (ctx) => {
    const who = ctx.url.searchParams.get('email_or_phone');
    const codes = Object.fromEntries([...s.account.store.codes].map(([k, v]) => [k, v.code]));
    sendJson(ctx.res, 200, who ? { email_or_phone: who, code: codes[who.toLowerCase()] ?? null } : codes);
  });

  r.get('/accounts', (ctx) =>
    sendJson(
      ctx.res,
      200,
      s.account.store.accounts.map((a) => ({ accountId: a.id, passwordSet: !!a.password, profile: a.profile })),
    ),
  );
  r.post('/revoke-tokens', (ctx) => {
    const b = jsonBody(ctx);
    const token = str(b.token);
    const accountId = str(b.accountId);
    const n = s.account.store.revokeTokens((t, id) => (token ? t === token : accountId ? id === accountId : true));
    sendJson(ctx.res, 200, { revoked: n });
  });

  r.post('/wechat/scan', (ctx) => {
    const b = jsonBody(ctx);
    sendJson(ctx.res, 200, s.account.scan(str(b.tmp_uid), str(b.as) === 'registered' ? 'registered' : 'new'));
  });

  r.get('/feedback', (ctx) => sendJson(ctx.res, 200, s.support.feedback));

  r.post('/reset', (ctx) => {
    s.reset();
    sendJson(ctx.res, 200, { ok: true });
  });
  return r;
}
