// Build-time list of the third-party packages whose code the bundle carries,
// with their licences. The bundle keeps no licence comments, so the notices
// travel beside it: a text file for the package (third-party-notices.txt)
// and the same text as a script module the about page loads on demand
// (assets/third-party-notices.js). Both are made from the modules the
// bundler actually put into the output, each traced to the package.json of
// the package it came from.

import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, sep } from 'node:path';
import type { Plugin } from 'vite';

import { NOTICES_MODULE } from '../src/pages/About/notices';

export const NOTICES_TEXT_FILE = 'third-party-notices.txt';
const NOTICES_MODULE_FILE = NOTICES_MODULE.replace(/^\//, '');

export interface PackageNotice {
  name: string;
  version: string;
  license: string;
  /** The package's own licence file(s), as shipped; empty when it has none. */
  licenseText: string;
}

/** The folder of the package a bundled module belongs to, or null for our own code. */
export function packageFolderOf(moduleId: string): string | null {
  const path = moduleId.replace(/^\0/, '').split('?')[0] ?? '';
  const marker = `${sep}node_modules${sep}`;
  const at = path.lastIndexOf(marker);
  if (at < 0) return null;
  const rest = path.slice(at + marker.length).split(sep);
  const depth = rest[0]?.startsWith('@') ? 2 : 1;
  if (rest.length <= depth) return null;
  return path.slice(0, at + marker.length) + rest.slice(0, depth).join(sep);
}

const LICENSE_FILE = /^(licen[cs]e|copying|notice)(\..*)?$/i;

/** What a package folder says about itself; null when it has no package.json. */
export function readPackage(folder: string): PackageNotice | null {
  const manifestPath = join(folder, 'package.json');
  if (!existsSync(manifestPath)) return null;
  const manifest = JSON.parse(readFileSync(manifestPath, 'utf8')) as {
    name?: string;
    version?: string;
    license?: string | { type?: string };
    licenses?: { type?: string }[];
  };
  const license =
    typeof manifest.license === 'string'
      ? manifest.license
      : (manifest.license?.type ?? manifest.licenses?.map((l) => l.type).join(' OR ') ?? 'UNKNOWN');
  const files = readdirSync(folder)
    .filter((f) => LICENSE_FILE.test(f))
    .sort();
  const licenseText = files.map((f) => readFileSync(join(folder, f), 'utf8').trim()).join('\n\n');
  return {
    name: manifest.name ?? folder.split(sep).pop() ?? folder,
    version: manifest.version ?? '',
    license,
    licenseText,
  };
}

/** The notices text: a summary by licence, then each package with its licence text. */
export function noticesText(packages: PackageNotice[]): string {
  const sorted = [...packages].sort((a, b) => a.name.localeCompare(b.name) || a.version.localeCompare(b.version));
  const byLicense = new Map<string, number>();
  for (const p of sorted) byLicense.set(p.license, (byLicense.get(p.license) ?? 0) + 1);
  const summary = [...byLicense]
    .sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))
    .map(([license, count]) => `  ${license}: ${count}`)
    .join('\n');
  const sections = sorted.map((p) => {
    const text = p.licenseText || `The package ships no licence file; its package.json names the licence ${p.license}.`;
    return `${'='.repeat(72)}\n${p.name} ${p.version} (${p.license})\n${'='.repeat(72)}\n${text}\n`;
  });
  return (
    `Third-party software in the LUMORA pages\n\n` +
    `The pages built into the program carry code of ${sorted.length} packages under these licences:\n` +
    `${summary}\n\nEach package follows with its licence as it ships it.\n\n` +
    sections.join('\n')
  );
}

/** The notices of every package that has a module among `moduleIds`. */
export function noticesOf(moduleIds: Iterable<string>): PackageNotice[] {
  const folders = new Set<string>();
  for (const id of moduleIds) {
    const folder = packageFolderOf(id);
    if (folder) folders.add(folder);
  }
  const seen = new Map<string, PackageNotice>();
  for (const folder of folders) {
    // A module deep in a package (dist/esm/...) may carry a package.json of
    // its own without a name: walk up to the package's own.
    const notice = readPackage(folder) ?? readPackage(dirname(folder));
    if (notice) seen.set(`${notice.name}@${notice.version}`, notice);
  }
  return [...seen.values()];
}

export function thirdPartyNotices(): Plugin {
  return {
    name: 'lumora-third-party-notices',
    apply: 'build',
    generateBundle(_options, bundle) {
      const ids = new Set<string>();
      for (const output of Object.values(bundle))
        if (output.type === 'chunk') for (const id of output.moduleIds) ids.add(id);
      const notices = noticesOf(ids);
      const text = noticesText(notices);
      this.emitFile({ type: 'asset', fileName: NOTICES_TEXT_FILE, source: text });
      this.emitFile({
        type: 'asset',
        fileName: NOTICES_MODULE_FILE,
        source: `export default ${JSON.stringify(text)};\nexport const count = ${notices.length};\n`,
      });
    },
  };
}
