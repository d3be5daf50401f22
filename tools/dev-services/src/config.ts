// Settings of the stand-in services: every one has a command-line flag and an
// environment variable; the flag wins.
import { parseArgs } from 'node:util';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export interface Config {
  host: string;
  port: number;
  bases: {
    account: string;
    material: string;
    palette: string;
    support: string;
    site: string;
    echo: string;
    archives: string;
    admin: string;
  };
  /** Key phrase of the listing cipher. */
  materialKeyPhrase: string;
  /** Typed password of the seeded accounts (they store only the derived text). */
  seedPassword: string;
  /** Verification code accepted for every account; empty disables it. */
  devCode: string;
  /** Version text published by the manifest, without the leading "v". */
  manifestVersion: string;
  fixturesDir: string;
  pymolDataDir: string;
  gemmi: string;
  /** Print received requests and sent codes to standard output. */
  verbose: boolean;
}

const OPTIONS = {
  host: { env: 'DEV_SERVICES_HOST', def: '127.0.0.1' },
  port: { env: 'DEV_SERVICES_PORT', def: '18080' },
  'account-base': { env: 'DEV_SERVICES_ACCOUNT_BASE', def: '/account' },
  'material-base': { env: 'DEV_SERVICES_MATERIAL_BASE', def: '/material' },
  'palette-base': { env: 'DEV_SERVICES_PALETTE_BASE', def: '/palette' },
  'support-base': { env: 'DEV_SERVICES_SUPPORT_BASE', def: '/support' },
  'site-base': { env: 'DEV_SERVICES_SITE_BASE', def: '/site' },
  'echo-base': { env: 'DEV_SERVICES_ECHO_BASE', def: '/echo' },
  'archives-base': { env: 'DEV_SERVICES_ARCHIVES_BASE', def: '/archives' },
  'admin-base': { env: 'DEV_SERVICES_ADMIN_BASE', def: '/_admin' },
  'material-key-phrase': { env: 'DEV_SERVICES_MATERIAL_KEY_PHRASE', def: 'tavolk4718' },
  'seed-password': { env: 'DEV_SERVICES_SEED_PASSWORD', def: 'lumora2024' },
  'dev-code': { env: 'DEV_SERVICES_DEV_CODE', def: '123456' },
  'manifest-version': { env: 'DEV_SERVICES_MANIFEST_VERSION', def: '1.3.2' },
  'fixtures-dir': {
    env: 'DEV_SERVICES_FIXTURES_DIR',
    def: join(tmpdir(), `lumora-dev-services-fixtures-${process.getuid?.() ?? 0}`),
  },
  'pymol-data-dir': { env: 'DEV_SERVICES_PYMOL_DATA_DIR', def: '/usr/share/pymol' },
  gemmi: { env: 'DEV_SERVICES_GEMMI', def: 'gemmi' },
  verbose: { env: 'DEV_SERVICES_VERBOSE', def: '1' },
} as const;

type Key = keyof typeof OPTIONS;

export function loadConfig(argv: string[], env: NodeJS.ProcessEnv): Config {
  const options = Object.fromEntries(Object.keys(OPTIONS).map((k) => [k, { type: 'string' as const }]));
  const { values } = parseArgs({ args: argv, options, strict: true, allowPositionals: false });
  const get = (k: Key): string => (values[k] as string | undefined) ?? env[OPTIONS[k].env] ?? OPTIONS[k].def;
  const port = Number(get('port'));
  if (!Number.isInteger(port) || port < 0 || port > 65535) throw new Error(`invalid port: ${get('port')}`);
  return {
    host: get('host'),
    port,
    bases: {
      account: basePath(get('account-base')),
      material: basePath(get('material-base')),
      palette: basePath(get('palette-base')),
      support: basePath(get('support-base')),
      site: basePath(get('site-base')),
      echo: basePath(get('echo-base')),
      archives: basePath(get('archives-base')),
      admin: basePath(get('admin-base')),
    },
    materialKeyPhrase: get('material-key-phrase'),
    seedPassword: get('seed-password'),
    devCode: get('dev-code'),
    manifestVersion: get('manifest-version'),
    fixturesDir: get('fixtures-dir'),
    pymolDataDir: get('pymol-data-dir'),
    gemmi: get('gemmi'),
    verbose: !['0', 'false', 'no', ''].includes(get('verbose').toLowerCase()),
  };
}

/** "/x/" and "x" both become "/x"; "/" becomes "". */
function basePath(p: string): string {
  const trimmed = p.trim().replace(/^\/+|\/+$/g, '');
  return trimmed ? '/' + trimmed : '';
}

export function testConfig(overrides: Partial<Config> = {}): Config {
  const c = loadConfig(['--port', '0', '--verbose', '0'], {});
  return { ...c, ...overrides };
}
