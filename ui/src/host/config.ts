import { PAGE_CONFIG_KEYS } from '../generated/contract';
import type { HostConfig } from './types';

type ConfigKind = (typeof PAGE_CONFIG_KEYS)[keyof typeof PAGE_CONFIG_KEYS];

/**
 * Used only when the page runs outside the host (plain browser, unit tests).
 * Inside the host every value comes from the host's own configuration.
 */
export const DEV_CONFIG: HostConfig = {
  accountBase: 'http://127.0.0.1:8787/account',
  materialBase: 'http://127.0.0.1:8787/material',
  paletteBase: 'http://127.0.0.1:8787/palette',
  supportBase: 'http://127.0.0.1:8787/support',
  versionManifest: 'http://127.0.0.1:8787/version/latest.json',
  echoUrl: 'http://127.0.0.1:8787/echo',
  structureBase: 'http://127.0.0.1:8787/archives',
  // None: each archive is then found under structureBase (the stand-ins' layout).
  structureArchives: {},
  addinHost: '127.0.0.1',
  addinPort: 10123,
  materialKeyPhrase: 'tavolk4718',
  version: '1.3.1',
  updates: 'program',
};

/**
 * Parses the host's configuration text. A key that is missing or of the wrong
 * type is reported and replaced by its development default, so one bad value
 * does not take every page down.
 */
export function parseHostConfig(text: string): HostConfig {
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch (err) {
    console.error('[host] configuration is not JSON; using development defaults', err);
    return { ...DEV_CONFIG };
  }
  const obj = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const config: Record<string, unknown> = { ...DEV_CONFIG };
  const bad: string[] = [];
  for (const [key, kind] of Object.entries(PAGE_CONFIG_KEYS)) {
    const value = readValue(kind, obj[key]);
    if (value === undefined) bad.push(key);
    else config[key] = value;
  }
  if (bad.length > 0) {
    console.error(`[host] configuration lacks valid ${bad.join(', ')}; using development defaults for them`);
  }
  return config as unknown as HostConfig;
}

/** The value when it is of the declared kind (a map keeps its text entries), else undefined. */
function readValue(kind: ConfigKind, value: unknown): unknown {
  switch (kind) {
    case 'string':
      return typeof value === 'string' ? value : undefined;
    case 'integer':
      return typeof value === 'number' && Number.isInteger(value) ? value : undefined;
    case 'map':
      if (typeof value !== 'object' || value === null || Array.isArray(value)) return undefined;
      return Object.fromEntries(
        Object.entries(value as Record<string, unknown>).filter((e): e is [string, string] => typeof e[1] === 'string'),
      );
  }
}
