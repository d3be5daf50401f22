import type { HostConfig } from './types';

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

const STRING_KEYS = [
  'accountBase',
  'materialBase',
  'paletteBase',
  'supportBase',
  'versionManifest',
  'echoUrl',
  'structureBase',
  'addinHost',
  'materialKeyPhrase',
  'version',
] as const;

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
  const config: HostConfig = { ...DEV_CONFIG };
  const bad: string[] = [];
  for (const key of STRING_KEYS) {
    const value = obj[key];
    if (typeof value === 'string') config[key] = value;
    else bad.push(key);
  }
  const archives = obj.structureArchives;
  if (typeof archives === 'object' && archives !== null && !Array.isArray(archives)) {
    config.structureArchives = Object.fromEntries(
      Object.entries(archives as Record<string, unknown>).filter(
        (e): e is [string, string] => typeof e[1] === 'string',
      ),
    );
  } else bad.push('structureArchives');
  const updates = obj.updates;
  if (updates === 'program' || updates === 'package') config.updates = updates;
  else bad.push('updates');
  const port = obj.addinPort;
  if (typeof port === 'number' && Number.isInteger(port)) config.addinPort = port;
  else bad.push('addinPort');
  if (bad.length > 0) {
    console.error(`[host] configuration lacks valid ${bad.join(', ')}; using development defaults for them`);
  }
  return config;
}
