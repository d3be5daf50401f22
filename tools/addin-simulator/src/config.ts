// Settings of the add-in simulator: every one has a command-line flag and an
// environment variable; the flag wins.
import { parseArgs } from 'node:util';

export interface Config {
  host: string;
  wsPort: number;
  consolePort: number;
  /** Base path of the admin API on the console port. */
  adminBase: string;
  /** Folder for the pictures and slides the simulator writes; empty = a new temporary folder. */
  workDir: string;
  /** Send the show command ("00") when the host greets. */
  showOnConnect: boolean;
  verbose: boolean;
}

const OPTIONS = {
  host: { env: 'ADDIN_SIM_HOST', def: '127.0.0.1' },
  'ws-port': { env: 'ADDIN_SIM_WS_PORT', def: '10123' },
  'console-port': { env: 'ADDIN_SIM_CONSOLE_PORT', def: '10124' },
  'admin-base': { env: 'ADDIN_SIM_ADMIN_BASE', def: '/admin' },
  'work-dir': { env: 'ADDIN_SIM_WORK_DIR', def: '' },
  'show-on-connect': { env: 'ADDIN_SIM_SHOW_ON_CONNECT', def: '1' },
  verbose: { env: 'ADDIN_SIM_VERBOSE', def: '1' },
} as const;

type Key = keyof typeof OPTIONS;

const flag = (v: string) => !['0', 'false', 'no', ''].includes(v.toLowerCase());

function port(text: string, name: string): number {
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`invalid ${name}: ${text}`);
  return n;
}

export function loadConfig(argv: string[], env: NodeJS.ProcessEnv): Config {
  const options = Object.fromEntries(Object.keys(OPTIONS).map((k) => [k, { type: 'string' as const }]));
  const { values } = parseArgs({ args: argv, options, strict: true, allowPositionals: false });
  const get = (k: Key): string => (values[k] as string | undefined) ?? env[OPTIONS[k].env] ?? OPTIONS[k].def;
  const base = get('admin-base')
    .trim()
    .replace(/^\/+|\/+$/g, '');
  return {
    host: get('host'),
    wsPort: port(get('ws-port'), 'ws-port'),
    consolePort: port(get('console-port'), 'console-port'),
    adminBase: base ? '/' + base : '/admin',
    workDir: get('work-dir'),
    showOnConnect: flag(get('show-on-connect')),
    verbose: flag(get('verbose')),
  };
}
