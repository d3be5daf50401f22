// The Debian package as a user gets it: unpacked into a temporary root
// (dpkg-deb -x), started the way its desktop menu entry starts it, with the
// stand-ins. Runs when LUMORA_PACKAGE_DEB names the package (make test-package).

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Harness } from '../src/harness.js';

const deb = process.env.LUMORA_PACKAGE_DEB;

/** The keys of the [Desktop Entry] group. */
function desktopEntry(text: string): Record<string, string> {
  const entry: Record<string, string> = {};
  let inGroup = false;
  for (const line of text.split('\n')) {
    if (line.startsWith('[')) inGroup = line.trim() === '[Desktop Entry]';
    else if (inGroup && line.includes('=')) entry[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
  }
  return entry;
}

describe('the installed package', { skip: deb ? false : 'LUMORA_PACKAGE_DEB is not set (make test-package)' }, () => {
  let root = '';
  let h: Harness | undefined;
  let entry: Record<string, string> = {};
  const field = (name: string) => execFileSync('dpkg-deb', ['-f', deb as string, name], { encoding: 'utf8' }).trim();

  before(async () => {
    root = mkdtempSync(join(tmpdir(), 'lumora-package-'));
    execFileSync('dpkg-deb', ['-x', deb as string, join(root, 'unpacked')]);
    entry = desktopEntry(readFileSync(join(root, 'unpacked/usr/share/applications/com.lumora.l.desktop'), 'utf8'));

    // Start it as the menu does: the entry's command line, its program taken
    // from the unpacked bin folder instead of the PATH.
    const [program, ...args] = entry.Exec.split(' ');
    const launcher = join(root, 'launch-as-menu');
    const quoted = args.map((a) => `'${a}'`).join(' ');
    writeFileSync(launcher, `#!/bin/sh\nexec '${join(root, 'unpacked/usr/bin', program)}' ${quoted} "$@"\n`);
    chmodSync(launcher, 0o755);
    process.env.LUMORA_HOST_BINARY = launcher;
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
    if (root) rmSync(root, { recursive: true, force: true });
  });

  it('holds the program, its menu entry, both icons, the logging defaults and the licence', () => {
    const files = [
      'usr/bin/lumora',
      'usr/share/icons/hicolor/scalable/apps/com.lumora.l.svg',
      'usr/share/icons/hicolor/256x256/apps/com.lumora.l.png',
      'usr/share/lumora/log4rs.yaml',
      'usr/share/doc/lumora/copyright',
    ];
    for (const file of files) assert.ok(existsSync(join(root, 'unpacked', file)), file);
    const png = readFileSync(join(root, 'unpacked/usr/share/icons/hicolor/256x256/apps/com.lumora.l.png'));
    assert.equal(png.readUInt32BE(16), 256, 'PNG width');
    assert.equal(png.readUInt32BE(20), 256, 'PNG height');
    assert.equal(entry.Type, 'Application');
    assert.equal(entry.Icon, 'com.lumora.l');
    assert.equal(entry.Exec, 'lumora --data-folder');
    assert.match(field('Depends'), /libqt6webenginewidgets6/);
  });

  it('carries the version the updater compares', async () => {
    await h!.callHost('main', 'get_window_id'); // opens the test's channel in the page
    const config = await h!
      .page('main')
      .evaluate(
        async () =>
          (await (window as unknown as { __e2eBridge: Promise<{ host: { config: string } }> }).__e2eBridge).host.config,
      );
    assert.equal(field('Version'), (JSON.parse(config) as { version: string }).version);
  });

  it('keeps its store and logging configuration in the data folder, not where it was started', () => {
    const dataFolder = join(h!.hostDir, 'data', 'LUMORA');
    assert.ok(existsSync(join(dataFolder, 'lumora_store')), 'store in the data folder');
    assert.equal(
      readFileSync(join(dataFolder, 'log4rs.yaml'), 'utf8'),
      readFileSync(join(root, 'unpacked/usr/share/lumora/log4rs.yaml'), 'utf8'),
    );
    assert.match(readFileSync(join(dataFolder, 'log', 'lumora.log'), 'utf8'), /succeed to config log/);
    assert.ok(!existsSync(join(h!.hostDir, 'lumora_store')), 'nothing in the folder it was started from');
  });

  it('shows the account page when the add-in says "00"', async () => {
    await h!.sendToHost('00');
    await h!.waitForVisibility('main', 'visible');
    await h!.page('main').waitForSelector('[data-page="Account"]', { timeout: 15_000 });
    await h!.screenshot('main', 'package-account');
  });
});
