import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { decipherText } from '../src/cipher.js';
import { TOP_CODES } from '../src/material/catalog.js';
import { PAGE_SIZE } from '../src/material/service.js';
import { start, json, post, type Running } from './helpers.js';

let s: Running;
beforeAll(async () => (s = await start()));
afterAll(() => s.close());

async function page(url: string, lang = 'zh'): Promise<{ count: number; next: string | null; results: any[] }> {
  const res = await fetch(url, { headers: { 'Accept-Language': lang } });
  expect(res.status).toBe(200);
  return JSON.parse(decipherText((await json(res)).data, 'tavolk4718'));
}

async function all(first: string): Promise<{ count: number; results: any[]; pages: number }> {
  let p = await page(first);
  const results = [...p.results];
  let pages = 1;
  while (p.next) {
    p = await page(p.next);
    results.push(...p.results);
    pages++;
  }
  return { count: p.count, results, pages };
}

async function token(email = 'demo@example.com'): Promise<string> {
  const body = await json(
    await post(s.url('account', '/accounts/native_login?version=v2'), {
      email_or_phone: email,
      code: '123456',
      version: '1.3.2',
    }),
  );
  return body.data.token;
}

describe('category tree', () => {
  it('lists the eight top-level codes in order with nested objects and leaf arrays', async () => {
    const tree = await json(await fetch(s.url('material', '/get_categories?parent=life')));
    expect(Object.keys(tree).map((k) => k.split(',')[0])).toEqual([...TOP_CODES]);
    const protein = tree['L_P,蛋白质'];
    expect(Array.isArray(protein)).toBe(false);
    expect(protein['L_P_E,酶']).toEqual(['L_P_E_H,水解酶', 'L_P_E_K,激酶']);
    const cells = tree['L_CT,细胞与组织']['L_CT_O,细胞器'];
    expect(Object.keys(cells)).toContain('L_CT_O_E,内膜系统');
    expect(Array.isArray(tree['L_NA,核酸'])).toBe(true);
  });

  it('follows Accept-Language for the labels', async () => {
    const tree = await json(
      await fetch(s.url('material', '/get_categories?parent=life'), { headers: { 'Accept-Language': 'en' } }),
    );
    expect(Object.keys(tree)[1]).toBe('L_P,Proteins');
  });
});

describe('released material listing', () => {
  it('pages through every LIFE material with absolute next addresses, ending with null', async () => {
    const first = await page(s.url('material', '/released_mtls/?subjects=LIFE'));
    expect(first.results).toHaveLength(PAGE_SIZE);
    expect(first.next).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/material\/released_mtls\/\?subjects=LIFE&page=2$/);
    const { count, results, pages } = await all(s.url('material', '/released_mtls/?subjects=LIFE'));
    expect(count).toBeGreaterThanOrEqual(300);
    expect(results).toHaveLength(count);
    expect(new Set(results.map((r) => r.id)).size).toBe(count);
    expect(pages).toBe(Math.ceil(count / PAGE_SIZE));
  });

  it('keeps the filters in next addresses and narrows by category at any depth', async () => {
    const top = await all(s.url('material', '/released_mtls/?subjects=LIFE&categories=L_P'));
    expect(top.count).toBeGreaterThan(PAGE_SIZE);
    expect(top.results.every((r) => r.tags[1] === 'L_P')).toBe(true);
    const sub = await all(s.url('material', '/released_mtls/?subjects=LIFE&categories=L_P_E'));
    expect(sub.count).toBeGreaterThan(0);
    expect(sub.count).toBeLessThan(top.count);
    expect(sub.results.every((r) => ['水解酶', '激酶'].includes(r.tags[2]))).toBe(true);
  });

  it.each([
    [
      'q matches Chinese names and tags',
      '/released_mtls/?q=' + encodeURIComponent('激酶'),
      (r: any) => JSON.stringify(r).includes('激酶'),
    ],
    ['q matches English case-insensitively', '/released_mtls/?q=kinases', (r: any) => r.tags.includes('Kinases')],
  ])('%s', async (_name, path, pred) => {
    const { count, results } = await all(s.url('material', path));
    expect(count).toBeGreaterThan(0);
    expect(results.every(pred)).toBe(true);
  });

  it('gives an empty last page for an empty search and for an unknown subject', async () => {
    const empty = await page(s.url('material', '/released_mtls/?q='));
    expect(empty.count).toBeGreaterThan(300);
    const none = await page(s.url('material', '/released_mtls/?subjects=CHEM'));
    expect(none).toMatchObject({ count: 0, next: null, results: [] });
  });

  it('refuses a page past the end', async () => {
    expect((await fetch(s.url('material', '/released_mtls/?subjects=LIFE&page=999'))).status).toBe(404);
  });

  it('sends complete records with two or three actual paths and names per language', async () => {
    const { results } = await all(s.url('material', '/released_mtls/?subjects=LIFE'));
    const lengths = new Set(results.map((r) => r.actual_paths.length));
    expect([...lengths].sort()).toEqual([2, 3]);
    const r = results.find((x) => x.name && x.source && x.creator && x.protocal && x.width)!;
    expect(r).toMatchObject({ tags: expect.any(Array), protocal: expect.any(String), height: expect.any(Number) });
    const en = await page(s.url('material', '/released_mtls/?subjects=LIFE'), 'en');
    expect(en.results[0].name).toMatch(/^[A-Za-z0-9 ]*$/);
    const zh = await page(s.url('material', '/released_mtls/?subjects=LIFE'), 'zh');
    expect(zh.results[0].id).toBe(en.results[0].id);
  });

  it('serves the pictures the records point at', async () => {
    const { results } = await all(s.url('material', '/released_mtls/?subjects=LIFE&categories=L_C'));
    const three = results.find((r) => r.actual_paths.length === 3)!;
    const svg = await fetch(three.actual_paths[0]);
    expect(svg.headers.get('content-type')).toBe('image/svg+xml');
    expect(await svg.text()).toContain('<svg');
    // The add-in appends "?width=...&height=..." to the address it downloads.
    const png = Buffer.from(await (await fetch(three.actual_paths[2] + '?width=10&height=10')).arrayBuffer());
    expect(png.subarray(1, 4).toString()).toBe('PNG');
  });
});

describe('favourites and download counts', () => {
  it('adds, lists, searches and removes favourites per account', async () => {
    const t = await token();
    const auth = { Authorization: 'Token ' + t };
    const [a, b] = (await page(s.url('material', '/released_mtls/?subjects=LIFE&categories=L_NA'))).results;
    const added = await post(s.url('material', '/fav_mtls/'), { fav_mtl: a.id }, auth);
    expect(added.status).toBe(201);
    const fav = (await json(added)).data;
    await post(s.url('material', '/fav_mtls/'), { fav_mtl: b.id }, auth);
    const list = await json(await fetch(s.url('material', '/fav_mtls'), { headers: auth }));
    expect(list.code).toBe(0);
    expect(list.data.map((f: any) => f.fav_mtl.id)).toEqual([a.id, b.id]);
    const found = await json(
      await fetch(s.url('material', '/fav_mtls/?q=' + encodeURIComponent(a.name)), { headers: auth }),
    );
    expect(found.data.map((f: any) => f.fav_mtl.id)).toContain(a.id);
    const other = await json(
      await fetch(s.url('material', '/fav_mtls'), {
        headers: { Authorization: 'Token ' + (await token('wechat@example.com')) },
      }),
    );
    expect(other.data).toEqual([]);
    const del = await fetch(s.url('material', `/fav_mtls/${fav.id}/`), { method: 'DELETE', headers: auth });
    expect(del.status).toBe(204);
    expect(await del.text()).toBe('');
    expect((await fetch(s.url('material', `/fav_mtls/${fav.id}/`), { method: 'DELETE', headers: auth })).status).toBe(
      404,
    );
  });

  it('refuses favourites without a valid token', async () => {
    for (const h of [{}, { Authorization: 'Token ' }, { Authorization: 'Token nope' }] as Record<string, string>[]) {
      expect((await fetch(s.url('material', '/fav_mtls'), { headers: h })).status).toBe(401);
    }
  });

  it('counts downloads', async () => {
    const [m] = (await page(s.url('material', '/released_mtls/?subjects=LIFE'))).results;
    const one = await json(await post(s.url('material', `/increment_download_count?id=${m.id}`), {}));
    const two = await json(await post(s.url('material', `/increment_download_count?id=${m.id}`), {}));
    expect(two.data.download_count).toBe(one.data.download_count + 1);
    expect((await post(s.url('material', '/increment_download_count?id=1'), {})).status).toBe(404);
  });
});

describe('personal space', () => {
  it('keeps folders and items, usage, rename and delete', async () => {
    const auth = { Authorization: 'Token ' + (await token()) };
    const u = (p: string) => s.url('material', p);
    expect((await post(u('/space_personal/create_root/'), {}, auth)).status).toBe(200);
    const created = await json(await post(u('/space_personal/create_folder/'), { name: '细胞', parent_id: 0 }, auth));
    const folder = created.data;
    expect(folder.name).toBe('细胞');
    expect((await post(u('/space_personal/create_folder/'), { name: '细胞', parent_id: 0 }, auth)).status).toBe(400);

    const png = 'data:image/png;base64,' + Buffer.from('\x89PNG fake').toString('base64');
    const ppt =
      'data:application/vnd.openxmlformats-officedocument.presentationml.presentation;base64,' +
      Buffer.alloc(300_000, 7).toString('base64');
    const up = await post(
      u(`/space_personal/${folder.id}/upload_file/`),
      { data_ppt: ppt, data_img: png, name: '上皮细胞' },
      auth,
    );
    expect(up.status).toBe(201);
    expect(
      (
        await post(
          u(`/space_personal/${folder.id}/upload_file/`),
          { data_ppt: ppt, data_img: '', name: 'x'.repeat(21) },
          auth,
        )
      ).status,
    ).toBe(400);
    const big = 'data:application/octet-stream;base64,' + Buffer.alloc(2_200_000).toString('base64');
    expect(
      (await post(u(`/space_personal/${folder.id}/upload_file/`), { data_ppt: big, data_img: '', name: 'big' }, auth))
        .status,
    ).toBe(413);

    const items = (await json(await fetch(u(`/space_personal/${folder.id}/list_items_of_folder/`), { headers: auth })))
      .data;
    expect(items).toHaveLength(1);
    expect(items[0].name).toBe('上皮细胞');
    const file = Buffer.from(await (await fetch(items[0].actual_paths[1])).arrayBuffer());
    expect(file.length).toBe(300_000);
    const usage = (await json(await post(u('/space_personal/get_uploaded_file_storage_usage/'), undefined, auth))).data;
    expect(usage).toEqual({ current_usage: 0.29, max_usage: 500 });

    const renamed = await fetch(u(`/space_personal/${folder.id}`), {
      method: 'PUT',
      headers: { ...auth, 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: '组织' }),
    });
    expect(renamed.status).toBe(200);
    const folders = (await json(await fetch(u('/space_personal/list_all_folders/'), { headers: auth }))).data;
    expect(folders).toEqual([{ name: '组织', id: folder.id }]);

    expect((await fetch(u(`/space_personal/${items[0].id}`), { method: 'DELETE', headers: auth })).status).toBe(204);
    const after = (await json(await post(u('/space_personal/get_uploaded_file_storage_usage/'), undefined, auth))).data;
    expect(after.current_usage).toBe(0);
    expect((await fetch(u(`/space_personal/${folder.id}/`), { method: 'DELETE', headers: auth })).status).toBe(204);
    expect((await json(await fetch(u('/space_personal/list_all_folders/'), { headers: auth }))).data).toEqual([]);
  });

  it('takes a form upload of one picture into an uploads folder', async () => {
    const auth = { Authorization: 'Token ' + (await token('wechat@example.com')) };
    const form = new FormData();
    form.append('data', new Blob([Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3])], { type: 'image/*' }), 'tmp.png');
    const res = await fetch(s.url('material', '/space_personal/'), { method: 'POST', headers: auth, body: form });
    expect(res.status).toBe(201);
    const folders = (await json(await fetch(s.url('material', '/space_personal/list_all_folders/'), { headers: auth })))
      .data;
    expect(folders.map((f: any) => f.name)).toEqual(['uploads']);
  });
});
