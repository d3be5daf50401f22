// Structure archive stand-ins. Each archive's path pattern is served from
// small fixtures prepared at start from Debian's pymol-data files (mmCIF made
// with gemmi), so nothing is downloaded and nothing is committed.
import { execFile } from 'node:child_process';
import { access, mkdir, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import type { Config } from './config.js';
import { Router, sendText, type Ctx } from './http.js';
import type { Logger } from './server.js';

const run = promisify(execFile);

/** Fixture file name -> how to make it. */
type Recipe = { from: string; kind: 'cif' | 'pdb72' | 'copy' } | { from: string; kind: 'sdf'; index: number };

const SDF_MOLECULES = 10;

function recipes(): Record<string, Recipe> {
  const r: Record<string, Recipe> = {
    '1hpv.cif': { from: 'data/tut/1hpv.pdb', kind: 'cif' },
    '1hpv.pdb': { from: 'data/tut/1hpv.pdb', kind: 'pdb72' },
    '1tii.cif': { from: 'data/demo/1tii.pdb', kind: 'cif' },
    'il2.pdb': { from: 'data/demo/il2.pdb', kind: 'copy' },
  };
  for (let i = 1; i <= SDF_MOLECULES; i++)
    r[`cid-${i}.sdf`] = { from: 'test/dat/ligs3d.sdf', kind: 'sdf', index: i - 1 };
  return r;
}

/** Entry identifiers each archive knows, mapped to fixture files. */
export const ENTRIES = {
  pdb: { '1HPV': '1hpv.cif', '1TII': '1tii.cif' } as Record<string, string>,
  'pdb-dev': { PDBDEV_00000001: '1hpv.cif', PDBDEV_00000002: '1tii.cif' } as Record<string, string>,
  swissmodel: { P04585: '1hpv.pdb' } as Record<string, string>,
  alphafolddb: { P60568: 'il2.pdb' } as Record<string, string>,
  modelarchive: { 'ma-lumora1': '1tii.cif' } as Record<string, string>,
  pubchem: Object.fromEntries(
    Array.from({ length: SDF_MOLECULES }, (_, i) => [String(i + 1), `cid-${i + 1}.sdf`]),
  ) as Record<string, string>,
};

/** Keeps the first 72 columns: 1HPV carries old serial numbers in 73-80. */
export function cutColumns(text: string, width = 72): string {
  return text
    .split('\n')
    .map((l) => l.replace(/\r$/, '').slice(0, width))
    .join('\n');
}

const PEPTIDES = new Set(
  'ALA ARG ASN ASP CYS GLN GLU HIS ILE LEU LYS MET PHE PRO SER THR TRP TYR VAL MSE SEC PYL'.split(' '),
);
const DNA = new Set(['DA', 'DC', 'DG', 'DT', 'DI', 'DU']);
const RNA = new Set(['A', 'C', 'G', 'U', 'I']);

/** The component type a public archive states for a residue name. */
function chemCompType(id: string): string {
  if (id === 'GLY') return "'peptide linking'";
  if (PEPTIDES.has(id)) return "'L-peptide linking'";
  if (DNA.has(id)) return "'DNA linking'";
  if (RNA.has(id)) return "'RNA linking'";
  return 'non-polymer';
}

/**
 * Fills the `_chem_comp.type` column that gemmi leaves empty ("."), as the
 * public archives have it: viewers decide from it which residues form the
 * polymer chains (without it a protein shows as loose atoms, with its water).
 */
export function typeChemComps(cif: string): string {
  const head = /^loop_\r?\n_chem_comp\.id\r?\n_chem_comp\.type\r?\n/m.exec(cif);
  if (!head) return cif;
  const start = head.index + head[0].length;
  const rest = cif.slice(start);
  const end = rest.search(/^(?:\s*$|_|loop_|data_|#)/m);
  const rows = (end < 0 ? rest : rest.slice(0, end))
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => {
      const [id, type] = line.trim().split(/\s+/);
      return id && (type === '.' || type === '?') ? `${id} ${chemCompType(id)}` : line.replace(/\r$/, '');
    });
  return cif.slice(0, start) + rows.join('\n') + '\n' + (end < 0 ? '' : rest.slice(end));
}

/** The n-th record (0-based) of an SDF file, with its "$$$$" terminator. */
export function sdfRecord(text: string, n: number): string | null {
  const records = text.split(/^\$\$\$\$\r?$/m).filter((r) => r.trim());
  const rec = records[n];
  return rec === undefined ? null : rec.replace(/^\r?\n/, '') + '$$$$\n';
}

export class Archives {
  readonly router = new Router();
  private ready: Promise<Map<string, string>> | null = null;

  constructor(
    private readonly config: Config,
    private readonly log: Logger,
  ) {
    this.routes();
  }

  /** Waits for a preparation that is under way, so that nothing runs after a stop. */
  async settle(): Promise<void> {
    if (this.ready) await this.ready;
  }

  /** Starts preparing the fixtures; requests wait for it. */
  prepare(): Promise<Map<string, string>> {
    this.ready ??= this.build();
    return this.ready;
  }

  private async build(): Promise<Map<string, string>> {
    const dir = this.config.fixturesDir;
    await mkdir(dir, { recursive: true });
    const made = new Map<string, string>();
    for (const [name, recipe] of Object.entries(recipes())) {
      const src = join(this.config.pymolDataDir, recipe.from);
      const out = join(dir, name);
      try {
        await access(src);
      } catch {
        this.log.error(`[archives] fixture source missing: ${src} (install the Debian packages pymol-data and gemmi)`);
        continue;
      }
      const tmp = join(dir, `.${name}.${process.pid}.${Math.random().toString(36).slice(2)}`);
      try {
        const text = await readFile(src, 'utf8');
        if (recipe.kind === 'cif') {
          // The data block is named after the entry, as the public archive does.
          const work = await mkdtemp(join(dir, '.work-'));
          try {
            const input = join(work, name.replace(/\.cif$/, '.pdb'));
            await writeFile(input, cutColumns(text));
            const entry = name.replace(/\.cif$/, '').toUpperCase();
            const written = join(work, entry + '.cif');
            await run(this.config.gemmi, ['convert', `--block=${entry}`, input, written]);
            await writeFile(written, typeChemComps(await readFile(written, 'utf8')));
            await rename(written, out);
          } finally {
            await rm(work, { recursive: true, force: true });
          }
        } else if (recipe.kind === 'sdf') {
          const rec = sdfRecord(text, recipe.index);
          if (!rec) throw new Error(`no record ${recipe.index + 1} in ${src}`);
          await writeFile(tmp, rec);
          await rename(tmp, out);
        } else {
          await writeFile(tmp, recipe.kind === 'pdb72' ? cutColumns(text) : text);
          await rename(tmp, out);
        }
        made.set(name, out);
      } catch (e) {
        this.log.error(`[archives] cannot prepare fixture ${name}: ${(e as Error).message}`);
      }
    }
    this.log.info(`[archives] ${made.size} structure fixtures ready in ${dir}`);
    return made;
  }

  private async serve(ctx: Ctx, source: keyof typeof ENTRIES, id: string, type: string): Promise<void> {
    const fixture = ENTRIES[source][id];
    if (!fixture) return sendText(ctx.res, 404, `No entry ${id} in the ${source} stand-in.\n`);
    const files = await this.prepare();
    const path = files.get(fixture);
    if (!path) {
      this.log.error(`[archives] ${source} ${id}: fixture ${fixture} is unavailable`);
      return sendText(
        ctx.res,
        404,
        `Fixture ${fixture} is unavailable on this machine (needs pymol-data and gemmi).\n`,
      );
    }
    sendText(ctx.res, 200, await readFile(path), type);
  }

  private routes(): void {
    const r = this.router;
    const cif = 'chemical/x-mmcif';
    const pdb = 'chemical/x-pdb';
    r.get(/^\/pdb\/view\/([^/]+)\.cif$/, (ctx) => this.serve(ctx, 'pdb', ctx.params[0].toUpperCase(), cif));
    r.get(/^\/pdb-dev\/cif\/([^/]+)\.cif$/, (ctx) => this.serve(ctx, 'pdb-dev', ctx.params[0].toUpperCase(), cif));
    r.get(/^\/swissmodel\/repository\/uniprot\/([^/]+)\.pdb$/, (ctx) =>
      this.serve(ctx, 'swissmodel', ctx.params[0].toUpperCase(), pdb),
    );
    r.get(/^\/alphafolddb\/files\/AF-([^/]+)-F1-model_v1\.pdb$/, (ctx) =>
      this.serve(ctx, 'alphafolddb', ctx.params[0].toUpperCase(), pdb),
    );
    r.get(/^\/modelarchive\/doi\/10\.5452\/([^/]+)\.cif$/, (ctx) =>
      this.serve(ctx, 'modelarchive', ctx.params[0].toLowerCase(), cif),
    );
    r.get(/^\/pubchem\/rest\/pug\/compound\/CID\/([^/]+)\/record\/SDF\/?$/, (ctx) =>
      this.serve(ctx, 'pubchem', ctx.params[0].trim(), 'chemical/x-mdl-sdfile'),
    );
  }
}
