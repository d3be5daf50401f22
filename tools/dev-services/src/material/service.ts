// Material service stand-in: categories, enciphered listing pages, favourites,
// download counts and the personal space.
import { type Config } from '../config.js';
import { BadRequest, envelope, jsonBody, Router, sendEmpty, sendJson, sendText, str, type Ctx } from '../http.js';
import type { Logger } from '../server.js';
import type { AccountService } from '../account/service.js';
import { encipherText } from '../cipher.js';
import { parseMultipart } from '../multipart.js';
import { categoryTree, generateMaterials, materialPng, materialRecord, materialSvg, type Material } from './catalog.js';

export const PAGE_SIZE = 20;
export const MAX_USAGE_MB = 500;
export const UPLOAD_LIMIT = 2 * 1024 * 1024;
const MB = 1024 * 1024;

interface Blob {
  bytes: Buffer;
  type: string;
  ext: string;
}

interface SpaceNode {
  id: number;
  kind: 'folder' | 'item';
  name: string;
  parentId: number;
  preview?: Blob;
  file?: Blob;
}

interface Space {
  rootId: number | null;
  nodes: Map<number, SpaceNode>;
}

function lang(ctx: Ctx): 'zh' | 'en' {
  return /^en/i.test(String(ctx.req.headers['accept-language'] ?? '')) ? 'en' : 'zh';
}

function parseDataUrl(text: string): Blob | null {
  const m = /^data:([^;,]*)(;base64)?,(.*)$/s.exec(text);
  if (!m || !m[2]) return null;
  const type = m[1] || 'application/octet-stream';
  const ext =
    type === 'image/png' ? 'png' : type === 'image/jpeg' ? 'jpg' : type.includes('presentationml') ? 'pptx' : 'bin';
  return { bytes: Buffer.from(m[3], 'base64'), type, ext };
}

const PLACEHOLDER_SVG =
  '<svg xmlns="http://www.w3.org/2000/svg" width="320" height="180" viewBox="0 0 320 180"><rect width="320" height="180" fill="#DEEBFC"/><rect x="40" y="30" width="240" height="120" rx="8" fill="#fff" stroke="#0052D9" stroke-width="4"/></svg>';

export class MaterialService {
  readonly router = new Router();
  materials: Material[] = generateMaterials();
  private byId = new Map(this.materials.map((m) => [m.id, m]));
  private favs = new Map<string, { id: number; materialId: number }[]>();
  private spaces = new Map<string, Space>();
  private favSeq = 1;
  private nodeSeq = 50001;
  private pngCache = new Map<number, Buffer>();

  constructor(
    private readonly config: Config,
    private readonly log: Logger,
    private readonly accounts: AccountService,
  ) {
    this.routes();
  }

  reset(): void {
    this.materials = generateMaterials();
    this.byId = new Map(this.materials.map((m) => [m.id, m]));
    this.favs.clear();
    this.spaces.clear();
    this.favSeq = 1;
    this.nodeSeq = 50001;
  }

  /** Materials passing the listing filters, in listing order. */
  filter(params: URLSearchParams): Material[] {
    const subjects = (params.get('subjects') ?? '').split(',').filter(Boolean);
    const category = params.get('categories') ?? '';
    const q = (params.get('q') ?? '').trim().toLowerCase();
    return this.materials.filter(
      (m) =>
        (subjects.length === 0 || subjects.includes(m.subject)) &&
        (!category || m.categories.includes(category)) &&
        (!q || [m.nameZh, m.nameEn, ...m.tags].some((t) => t.toLowerCase().includes(q))),
    );
  }

  private listing(ctx: Ctx): void {
    const params = ctx.url.searchParams;
    const pageText = params.get('page') ?? '1';
    const page = Number(pageText);
    const all = this.filter(params);
    const pages = Math.max(1, Math.ceil(all.length / PAGE_SIZE));
    if (!Number.isInteger(page) || page < 1 || page > pages) {
      return sendJson(ctx.res, 404, envelope(404, 'Invalid page.'));
    }
    const pageUrl = (n: number) => {
      const p = new URLSearchParams(params);
      p.set('page', String(n));
      return `${ctx.base}/released_mtls/?${p.toString()}`;
    };
    const body = {
      count: all.length,
      next: page < pages ? pageUrl(page + 1) : null,
      previous: page > 1 ? pageUrl(page - 1) : null,
      results: all.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE).map((m) => materialRecord(m, ctx.base, lang(ctx))),
    };
    sendJson(ctx.res, 200, envelope(0, '', encipherText(JSON.stringify(body), this.config.materialKeyPhrase)));
  }

  private favourites(ctx: Ctx, accountId: string, q: string): Record<string, unknown>[] {
    const list = this.favs.get(accountId) ?? [];
    const needle = q.trim().toLowerCase();
    return list
      .map((f) => ({ f, m: this.byId.get(f.materialId)! }))
      .filter(({ m }) => !needle || [m.nameZh, m.nameEn, ...m.tags].some((t) => t.toLowerCase().includes(needle)))
      .map(({ f, m }) => ({ id: f.id, fav_mtl: materialRecord(m, ctx.base, lang(ctx)) }));
  }

  private space(accountId: string): Space {
    let s = this.spaces.get(accountId);
    if (!s) {
      s = { rootId: null, nodes: new Map() };
      this.spaces.set(accountId, s);
    }
    return s;
  }

  private ensureRoot(s: Space): number {
    if (s.rootId === null) s.rootId = this.nodeSeq++;
    return s.rootId;
  }

  private usageMb(s: Space): number {
    let bytes = 0;
    for (const n of s.nodes.values()) bytes += (n.preview?.bytes.length ?? 0) + (n.file?.bytes.length ?? 0);
    return Math.round((bytes / MB) * 100) / 100;
  }

  private itemOut(ctx: Ctx, n: SpaceNode): Record<string, unknown> {
    const dir = `${ctx.base}/media/personal/${n.id}`;
    return {
      id: n.id,
      name: n.name,
      actual_paths: [`${dir}/preview.${n.preview?.ext ?? 'svg'}`, `${dir}/file.${n.file?.ext ?? 'bin'}`],
    };
  }

  private addItem(s: Space, folderId: number, name: string, preview: Blob | undefined, file: Blob): SpaceNode {
    const size = file.bytes.length + (preview?.bytes.length ?? 0);
    if (size > UPLOAD_LIMIT || this.usageMb(s) + size / MB > MAX_USAGE_MB) {
      throw new BadRequest('Reach the maximum number of uploads or the file is larger than 2MB', 413, 413);
    }
    const n: SpaceNode = { id: this.nodeSeq++, kind: 'item', name, parentId: folderId, preview, file };
    s.nodes.set(n.id, n);
    this.log.info(`[material] stored personal item ${n.id} (${size} bytes) in folder ${folderId}`);
    return n;
  }

  private routes(): void {
    const r = this.router;
    const ok = (ctx: Ctx, data: unknown, status = 200) => sendJson(ctx.res, status, envelope(0, '', data));
    const notFound = (ctx: Ctx) => sendJson(ctx.res, 404, envelope(404, 'Not found.'));

    r.get('/get_categories', (ctx) => sendJson(ctx.res, 200, categoryTree(lang(ctx))));
    r.get('/released_mtls/', (ctx) => this.listing(ctx));
    r.get('/released_mtls', (ctx) => this.listing(ctx));

    r.get(/^\/media\/mtl\/(\d+)\/(preview\.svg|file\.svg|file\.png)$/, (ctx) => {
      const m = this.byId.get(Number(ctx.params[0]));
      if (!m) return notFound(ctx);
      if (ctx.params[1] === 'file.png') {
        if (m.paths !== 3) return notFound(ctx);
        let png = this.pngCache.get(m.id);
        if (!png) this.pngCache.set(m.id, (png = materialPng(m)));
        return sendText(ctx.res, 200, png, 'image/png');
      }
      sendText(ctx.res, 200, materialSvg(m, ctx.params[1] === 'preview.svg' ? 128 : (m.width ?? 256)), 'image/svg+xml');
    });

    r.get(/^\/fav_mtls\/?$/, (ctx) => {
      const acc = this.accounts.authed(ctx);
      ok(ctx, this.favourites(ctx, acc.id, ctx.url.searchParams.get('q') ?? ''));
    });
    r.post('/fav_mtls/', (ctx) => {
      const acc = this.accounts.authed(ctx);
      const id = Number(jsonBody(ctx).fav_mtl);
      const m = this.byId.get(id);
      if (!m) throw new BadRequest('Material not found.', 400, 404);
      const list = this.favs.get(acc.id) ?? [];
      this.favs.set(acc.id, list);
      let f = list.find((x) => x.materialId === id);
      if (!f) list.push((f = { id: this.favSeq++, materialId: id }));
      ok(ctx, { id: f.id, fav_mtl: materialRecord(m, ctx.base, lang(ctx)) }, 201);
    });
    r.delete(/^\/fav_mtls\/(\d+)\/?$/, (ctx) => {
      const acc = this.accounts.authed(ctx);
      const list = this.favs.get(acc.id) ?? [];
      const i = list.findIndex((f) => f.id === Number(ctx.params[0]));
      if (i < 0) return notFound(ctx);
      list.splice(i, 1);
      sendEmpty(ctx.res, 204);
    });

    r.post('/increment_download_count', (ctx) => {
      const m = this.byId.get(Number(ctx.url.searchParams.get('id')));
      if (!m) return notFound(ctx);
      m.downloads++;
      ok(ctx, { id: m.id, download_count: m.downloads });
    });

    // Personal space.
    r.post('/space_personal/create_root/', (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      ok(ctx, { id: this.ensureRoot(s), name: 'root' });
    });
    r.get('/space_personal/list_all_folders/', (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      ok(
        ctx,
        [...s.nodes.values()].filter((n) => n.kind === 'folder').map((n) => ({ name: n.name, id: n.id })),
      );
    });
    r.post('/space_personal/create_folder/', (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const b = jsonBody(ctx);
      const name = str(b.name);
      if (!name.trim()) throw new BadRequest('Folder name is required.');
      if ([...s.nodes.values()].some((n) => n.kind === 'folder' && n.name === name))
        throw new BadRequest('Folder already exists.', 400, 5);
      const n: SpaceNode = { id: this.nodeSeq++, kind: 'folder', name, parentId: Number(b.parent_id ?? 0) || 0 };
      s.nodes.set(n.id, n);
      ok(ctx, { name: n.name, id: n.id }, 201);
    });
    r.post('/space_personal/get_uploaded_file_storage_usage/', (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      ok(ctx, { current_usage: this.usageMb(s), max_usage: MAX_USAGE_MB });
    });
    r.get(/^\/space_personal\/(\d+)\/list_items_of_folder\/$/, (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const folder = s.nodes.get(Number(ctx.params[0]));
      if (!folder || folder.kind !== 'folder') return notFound(ctx);
      ok(
        ctx,
        [...s.nodes.values()]
          .filter((n) => n.kind === 'item' && n.parentId === folder.id)
          .map((n) => this.itemOut(ctx, n)),
      );
    });
    r.post(/^\/space_personal\/(\d+)\/upload_file\/$/, (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const folder = s.nodes.get(Number(ctx.params[0]));
      if (!folder || folder.kind !== 'folder') return notFound(ctx);
      const b = jsonBody(ctx);
      const name = str(b.name);
      if (!name || [...name].length > 20) throw new BadRequest('Name must have 1 to 20 characters.');
      const file = parseDataUrl(str(b.data_ppt));
      if (!file || file.bytes.length === 0) throw new BadRequest('data_ppt must be a base64 data URL.');
      const img = str(b.data_img) ? parseDataUrl(str(b.data_img)) : null;
      if (str(b.data_img) && !img) throw new BadRequest('data_img must be a base64 data URL.');
      const n = this.addItem(s, folder.id, name, img ?? undefined, file);
      ok(ctx, this.itemOut(ctx, n), 201);
    });
    // Form upload of a single picture (the image uploader page).
    r.post('/space_personal/', async (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const parts = await parseMultipart(ctx.req.headers, ctx.body, UPLOAD_LIMIT);
      const part = parts.find((p) => p.field === 'data');
      if (!part || part.bytes.length === 0) throw new BadRequest('Missing data part.');
      const root = this.ensureRoot(s);
      let folder = [...s.nodes.values()].find((n) => n.kind === 'folder' && n.name === 'uploads');
      if (!folder) {
        folder = { id: this.nodeSeq++, kind: 'folder', name: 'uploads', parentId: root };
        s.nodes.set(folder.id, folder);
      }
      const png = part.bytes[0] === 0x89;
      const blob: Blob = { bytes: part.bytes, type: png ? 'image/png' : 'image/jpeg', ext: png ? 'png' : 'jpg' };
      const n = this.addItem(s, folder.id, (part.filename || 'image').slice(0, 20), blob, blob);
      ok(ctx, this.itemOut(ctx, n), 201);
    });
    r.put(/^\/space_personal\/(\d+)$/, (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const n = s.nodes.get(Number(ctx.params[0]));
      if (!n) return notFound(ctx);
      const name = str(jsonBody(ctx).name);
      if (!name.trim()) throw new BadRequest('Name is required.');
      if (n.kind === 'folder' && [...s.nodes.values()].some((o) => o !== n && o.kind === 'folder' && o.name === name)) {
        throw new BadRequest('Folder already exists.', 400, 5);
      }
      n.name = name;
      ok(ctx, { id: n.id, name: n.name });
    });
    r.delete(/^\/space_personal\/(\d+)\/?$/, (ctx) => {
      const s = this.space(this.accounts.authed(ctx).id);
      const n = s.nodes.get(Number(ctx.params[0]));
      if (!n) return notFound(ctx);
      s.nodes.delete(n.id);
      if (n.kind === 'folder') for (const o of [...s.nodes.values()]) if (o.parentId === n.id) s.nodes.delete(o.id);
      sendEmpty(ctx.res, 204);
    });
    r.get(/^\/media\/personal\/(\d+)\/(preview|file)\.\w+$/, (ctx) => {
      for (const s of this.spaces.values()) {
        const n = s.nodes.get(Number(ctx.params[0]));
        if (!n || n.kind !== 'item') continue;
        if (ctx.params[1] === 'preview' && !n.preview) return sendText(ctx.res, 200, PLACEHOLDER_SVG, 'image/svg+xml');
        const blob = ctx.params[1] === 'preview' ? n.preview! : n.file!;
        return sendText(ctx.res, 200, blob.bytes, blob.type);
      }
      notFound(ctx);
    });
  }
}
