import { describe, expect, it, beforeAll, afterAll } from 'vitest';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PNG } from 'pngjs';
import jpeg from 'jpeg-js';
import { cutColumns, sdfRecord, typeChemComps } from '../src/archives.js';
import { decodeImage } from '../src/images.js';
import { start, json, post, type Running } from './helpers.js';

let s: Running;
beforeAll(async () => (s = await start()));
afterAll(() => s.close());

const PALETTE = '/release/lumora-serverless/subject_palette';
const EXTRACT = '/release/lumora-serverless/extract_colors';

describe('palette service', () => {
  it('lists a few dozen named palettes of 4 to 7 colours and splits them by base colour', async () => {
    const all = (await json(await post(s.url('palette', PALETTE), {}))).result;
    expect(all.length).toBeGreaterThanOrEqual(24);
    for (const p of all) {
      expect(p.name).toMatch(/\S/);
      expect(p.name_en).toMatch(/^[A-Za-z ]+$/);
      expect(p.palette.length).toBeGreaterThanOrEqual(4);
      expect(p.palette.length).toBeLessThanOrEqual(7);
      for (const c of p.palette) expect(c).toMatch(/^#[0-9A-F]{6}$/);
    }
    const seen = new Set<string>();
    for (const color of ['0', '1', '2', '3', '4']) {
      const part = (await json(await post(s.url('palette', PALETTE), { color }))).result;
      expect(part.length).toBeGreaterThan(0);
      for (const p of part) {
        expect(seen.has(p.name)).toBe(false);
        seen.add(p.name);
      }
    }
    expect(seen.size).toBe(all.length);
    expect((await post(s.url('palette', PALETTE), { color: '5' })).status).toBe(400);
  });

  it('leads with the red/green palette and the colour-vision safe one, the same on every start', async () => {
    const all = (await json(await post(s.url('palette', PALETTE), {}))).result;
    expect(all.slice(0, 2)).toEqual([
      { name: '红绿对照', name_en: 'Red Green Contrast', palette: ['#D62728', '#2CA02C', '#1F77B4', '#7F7F7F'] },
      {
        name: '色觉友好',
        name_en: 'Colour Vision Friendly',
        palette: ['#E69F00', '#56B4E9', '#009E73', '#F0E442', '#0072B2', '#D55E00'],
      },
    ]);
    expect((await json(await post(s.url('palette', PALETTE), {}))).result).toEqual(all);
  });

  function stripes(colours: [number, number, number][], widths: number[]): PNG {
    const w = widths.reduce((a, b) => a + b, 0);
    const png = new PNG({ width: w, height: 10 });
    for (let y = 0; y < 10; y++) {
      let x = 0;
      colours.forEach((c, i) => {
        for (let k = 0; k < widths[i]; k++, x++) png.data.set([...c, 255], (y * w + x) * 4);
      });
    }
    return png;
  }

  it('extracts the main colours of a PNG, most frequent first', async () => {
    const png = stripes(
      [
        [255, 0, 0],
        [0, 0, 255],
        [0, 255, 0],
      ],
      [50, 30, 20],
    );
    const body = await json(await post(s.url('palette', EXTRACT), { image: PNG.sync.write(png).toString('base64') }));
    expect(body.result.map((e: any[]) => e[0])).toEqual(['#ff0000', '#0000ff', '#00ff00']);
    expect(body.result[0][1]).toBeCloseTo(50, 0);
  });

  it('reads JPEG too and ignores transparent pixels', async () => {
    const png = stripes([[250, 120, 20]], [40]);
    const raw = jpeg.encode({ data: Buffer.from(png.data), width: 40, height: 10 }, 95).data;
    const [[hex]] = (await json(await post(s.url('palette', EXTRACT), { image: Buffer.from(raw).toString('base64') })))
      .result;
    const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
    expect(Math.abs(r - 250) + Math.abs(g - 120) + Math.abs(b - 20)).toBeLessThan(24);
    const clear = new PNG({ width: 4, height: 4 });
    clear.data.fill(0);
    expect(
      (await json(await post(s.url('palette', EXTRACT), { image: PNG.sync.write(clear).toString('base64') }))).result,
    ).toEqual([]);
    expect((await post(s.url('palette', EXTRACT), { image: 'aGVsbG8=' })).status).toBe(400);
  });
});

describe('support service, manifest and echo', () => {
  it('keeps feedback for the admin API', async () => {
    const fb = {
      user_email: 'a@b.cn',
      content: 'crash',
      subject: 'Bug Feedback',
      attachments: [{ FileName: 'x.png', Content: 'iVBORw0KGgo=' }],
    };
    expect((await post(s.url('support', '/release/lumora-serverless/send_feedback'), fb)).status).toBe(200);
    const kept = await json(await fetch(s.url('admin', '/feedback')));
    expect(kept.at(-1)).toMatchObject(fb);
  });

  it('answers the function catalogue per language with the Chinese field names', async () => {
    const doc = async (lang: string) =>
      (await json(await post(s.url('support', '/release/lumora-serverless/get_function_doc'), { lang }))).result;
    const zh = await doc('zh');
    const en = await doc('en');
    expect(zh.length).toBeGreaterThanOrEqual(12);
    expect(en).toHaveLength(zh.length);
    for (const e of [...zh, ...en]) {
      expect(e['名称']).toBeTruthy();
      expect(e['位置']).toBeTruthy();
      expect(Object.keys(e).every((k) => ['名称', '图标', '关键词', '位置', '描述', '更多说明'].includes(k))).toBe(
        true,
      );
    }
    expect(zh.some((e: any) => !e['图标'] && !e['描述'])).toBe(true);
    expect(en[0]['名称']).not.toBe(zh[0]['名称']);
    const icon = zh.find((e: any) => e['图标'])['图标'];
    expect((await fetch(icon)).status).toBe(200);
  });

  it('publishes the version manifest and an echo with open CORS', async () => {
    expect(await json(await fetch(s.url('site', '/static/lumora-version.json')))).toEqual({ version: 'v1.3.2' });
    const qr = await fetch(s.url('site', '/static/lumora-channel-qr.png'));
    expect([qr.status, qr.headers.get('content-type')]).toEqual([200, 'image/png']);
    const picture = decodeImage(Buffer.from(await qr.arrayBuffer()));
    expect([picture.width, picture.height]).toEqual([296, 296]);
    const echo = await fetch(s.url('echo', ''));
    expect(echo.status).toBe(200);
    expect(echo.headers.get('access-control-allow-origin')).toBe('*');
    const pre = await fetch(s.url('account', '/profiles/'), { method: 'OPTIONS' });
    expect(pre.status).toBe(204);
    expect(pre.headers.get('access-control-allow-headers')).toContain('Authorization');
  });
});

describe('structure archives', () => {
  it('cuts PDB lines to 72 columns and splits SDF records', () => {
    expect(cutColumns('ATOM'.padEnd(72, 'x') + '1HPV 123\r\nEND')).toBe('ATOM'.padEnd(72, 'x') + '\nEND');
    const sdf = 'm1\nbody\nM  END\n$$$$\nm2\nbody2\nM  END\n$$$$\n';
    expect(sdfRecord(sdf, 1)).toBe('m2\nbody2\nM  END\n$$$$\n');
    expect(sdfRecord(sdf, 2)).toBeNull();
  });

  it('states the component types that gemmi leaves empty, and nothing else', () => {
    const cif =
      'data_X\nloop_\n_chem_comp.id\n_chem_comp.type\nGLY .\nHOH .\nLEU ?\nDA .\nZN ion\n\nloop_\n_x.y\nA .\n';
    expect(typeChemComps(cif)).toBe(
      "data_X\nloop_\n_chem_comp.id\n_chem_comp.type\nGLY 'peptide linking'\nHOH non-polymer\n" +
        "LEU 'L-peptide linking'\nDA 'DNA linking'\nZN ion\n\nloop_\n_x.y\nA .\n",
    );
    expect(typeChemComps('data_X\n_entry.id X\n')).toBe('data_X\n_entry.id X\n');
  });

  const havePymol = existsSync('/usr/share/pymol/data/tut/1hpv.pdb');
  it.skipIf(!havePymol).each([
    ['pdb', '/pdb/view/1hpv.cif', 'data_1HPV'],
    ['pdb-dev', '/pdb-dev/cif/PDBDEV_00000001.cif', 'HOH'],
    ['swissmodel', '/swissmodel/repository/uniprot/P04585.pdb', 'HETATM'],
    ['alphafolddb', '/alphafolddb/files/AF-P60568-F1-model_v1.pdb', 'ATOM'],
    ['modelarchive', '/modelarchive/doi/10.5452/ma-lumora1.cif', '_atom_site'],
    ['pubchem', '/pubchem/rest/pug/compound/CID/1/record/SDF/?record_type=3d', 'V2000'],
  ])('serves the %s path pattern with open CORS', async (_src, path, marker) => {
    const res = await fetch(s.url('archives', path));
    expect(res.status).toBe(200);
    expect(res.headers.get('access-control-allow-origin')).toBe('*');
    const text = await res.text();
    expect(text).toContain(marker);
    if (path.endsWith('.pdb')) expect(text.split('\n').every((l) => l.length <= 80)).toBe(true);
  });

  it.skipIf(!havePymol)('keeps the water of 1HPV and no line longer than 72 columns in its PDB', async () => {
    const cif = await (await fetch(s.url('archives', '/pdb/view/1HPV.cif'))).text();
    expect(cif.match(/HOH/g)!.length).toBeGreaterThan(80);
    const pdb = await (await fetch(s.url('archives', '/swissmodel/repository/uniprot/p04585.pdb'))).text();
    expect(pdb.split('\n').every((l) => l.length <= 72)).toBe(true);
  });

  it('answers 404 for unknown entries and when the fixture sources are missing', async () => {
    expect((await fetch(s.url('archives', '/pdb/view/9ZZZ.cif'))).status).toBe(404);
    const empty = mkdtempSync(join(tmpdir(), 'no-pymol-'));
    const bare = await start({ pymolDataDir: empty });
    try {
      const res = await fetch(bare.url('archives', '/pdb/view/1HPV.cif'));
      expect(res.status).toBe(404);
      expect(await res.text()).toContain('pymol-data');
    } finally {
      await bare.close();
      rmSync(empty, { recursive: true, force: true });
    }
  });
});

describe('admin API', () => {
  it('records requests with their kind of service, body and headers', async () => {
    await post(s.url('palette', PALETTE), { color: '1' }, { 'Accept-Language': 'en' });
    const got = await json(await fetch(s.url('admin', '/requests?service=palette&path=/palette' + PALETTE)));
    const last = got.at(-1);
    expect(last).toMatchObject({ method: 'POST', service: 'palette', body: '{"color":"1"}' });
    expect(last.headers['accept-language']).toBe('en');
  });

  it('injects a malformed body, a raw body, a delay, and stops after the given count', async () => {
    const path = '/site/static/lumora-version.json';
    await post(s.url('admin', '/inject'), { path, malformed: true, times: 1 });
    const broken = await (await fetch(s.origin + path)).text();
    expect(() => JSON.parse(broken)).toThrow();
    await post(s.url('admin', '/inject'), { path: '/site/static/*', body: { version: 'v9.9.9' }, times: 1 });
    expect(await json(await fetch(s.origin + path))).toEqual({ version: 'v9.9.9' });
    await post(s.url('admin', '/inject'), { path, delayMs: 300, times: 1 });
    let done = false;
    const slow = fetch(s.origin + path).then(() => (done = true));
    await new Promise((r) => setTimeout(r, 100));
    expect(done).toBe(false);
    await slow;
    expect(await json(await fetch(s.origin + path))).toEqual({ version: 'v1.3.2' });
  });

  it('holds a reply until released, then answers as the rule or the service says', async () => {
    const path = '/site/static/lumora-version.json';
    const plain = await json(await post(s.url('admin', '/inject'), { path, hold: true, times: 1 }));
    await post(s.url('admin', '/inject'), { path: '/echo', hold: true, status: 502, times: 1 });
    let done = 0;
    const held = [fetch(s.origin + path), fetch(s.url('echo', ''))].map((p) => p.finally(() => done++));
    await expect.poll(async () => (await json(await fetch(s.url('admin', '/held')))).length).toBe(2);
    expect(done).toBe(0);

    expect(await json(await post(s.url('admin', '/release'), { rule: plain.id }))).toEqual({ released: 1 });
    const first = await held[0];
    expect(await json(first)).toEqual({ version: 'v1.3.2' });
    expect(done).toBe(1);
    expect(await json(await post(s.url('admin', '/release'), {}))).toEqual({ released: 1 });
    expect((await held[1]).status).toBe(502);
    expect(await json(await fetch(s.url('admin', '/held')))).toEqual([]);
  });

  it('reset drops rules, recorded requests and state', async () => {
    await post(s.url('admin', '/inject'), { path: '/echo', status: 503 });
    expect((await fetch(s.url('echo', ''))).status).toBe(503);
    await post(s.url('admin', '/reset'), {});
    expect((await fetch(s.url('echo', ''))).status).toBe(200);
    expect((await json(await fetch(s.url('admin', '/requests')))).length).toBe(1);
    expect(await json(await fetch(s.url('admin', '/feedback')))).toEqual([]);
  });
});
