// The Debian package as a user gets it: unpacked into a temporary root
// (dpkg-deb -x), started the way its desktop menu entry starts it, with the
// stand-ins. Runs when LUMORA_PACKAGE_DEB names the package (make test-package,
// which runs it as a user who is not root, with the engine's sandbox on).

import assert from 'node:assert/strict';
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { chooseTrayEntry, startTray, trayIcon, windowsOf, wmClass } from '../src/desktop.js';
import { Harness } from '../src/harness.js';
import { treeOf } from '../src/processTree.js';
import { waitFor } from '../src/wait.js';

const deb = process.env.LUMORA_PACKAGE_DEB;
const sandboxed = !(process.env.QTWEBENGINE_CHROMIUM_FLAGS ?? '').includes('--no-sandbox');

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

interface Unpacked {
  root: string;
  entry: Record<string, string>;
  /** Writes a script that starts the program as the menu entry does, with `extra` arguments. */
  launcher(extra?: string[]): string;
}

function unpack(): Unpacked {
  const root = mkdtempSync(join(tmpdir(), 'lumora-package-'));
  execFileSync('dpkg-deb', ['-x', deb as string, join(root, 'unpacked')]);
  const entry = desktopEntry(readFileSync(join(root, 'unpacked/usr/share/applications/com.lumora.l.desktop'), 'utf8'));
  let scripts = 0;
  return {
    root,
    entry,
    launcher(extra = []) {
      // The entry's command line, its program taken from the unpacked bin folder instead of the PATH.
      const [program, ...args] = entry.Exec.split(' ');
      const file = join(root, `launch-${++scripts}`);
      const quoted = [...args, ...extra].map((a) => `'${a}'`).join(' ');
      writeFileSync(file, `#!/bin/sh\nexec '${join(root, 'unpacked/usr/bin', program)}' ${quoted} "$@"\n`);
      chmodSync(file, 0o755);
      return file;
    },
  };
}

const field = (name: string) => execFileSync('dpkg-deb', ['-f', deb as string, name], { encoding: 'utf8' }).trim();

describe(
  'the package started from the menu, with no add-in',
  { skip: deb ? false : 'LUMORA_PACKAGE_DEB is not set (make test-package)' },
  () => {
    let pkg: Unpacked;
    let tray: ChildProcess | undefined;
    let h: Harness | undefined;

    before(async () => {
      pkg = unpack();
      tray = await startTray();
      process.env.LUMORA_HOST_BINARY = pkg.launcher();
      h = await Harness.start({ addin: 'none' });
    });

    after(async () => {
      await h?.close();
      tray?.kill();
      if (pkg?.root) rmSync(pkg.root, { recursive: true, force: true });
    });

    it('shows the main window on the account page at once', async () => {
      await h!.waitForVisibility('main', 'visible', 20_000);
      await h!.page('main').waitForSelector('[data-page="Account"]', { timeout: 15_000 });
      assert.equal(await h!.visibility('secondary'), 'hidden');
      await h!.screenshot('main', 'package-menu-start');
    });

    it(
      'runs its pages in the engine sandbox when started as a user',
      { skip: sandboxed ? false : 'started with --no-sandbox' },
      () => {
        assert.notEqual(process.getuid?.(), 0, 'the sandboxed start runs as a user who is not root');
        const renderers = treeOf(h!.hostPid).filter((pid) => {
          try {
            return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
          } catch {
            return false;
          }
        });
        assert.ok(renderers.length > 0, 'renderer processes');
        for (const pid of renderers)
          assert.match(readFileSync(`/proc/${pid}/status`, 'utf8'), /^Seccomp:\s+2$/m, `renderer ${pid} is filtered`);
      },
    );

    it('ties its windows to the menu entry (window class) and docks an icon in the tray', async () => {
      const windows = await windowsOf('LUMORA', true);
      const main = windows.find((w) => w.width > 64);
      assert.ok(main, JSON.stringify(windows));
      assert.equal((await wmClass(main.id))[1], pkg.entry.StartupWMClass);
      await trayIcon('LUMORA');
    });

    it("a second start shows the first one's main window and ends with 0", async () => {
      await h!.page('main').click(`header button[aria-label="关闭"]`);
      await h!.waitForVisibility('main', 'hidden');
      const second = spawn(pkg.launcher(), [], { cwd: pkg.root, env: h!.hostEnv, stdio: ['ignore', 'pipe', 'pipe'] });
      let said = '';
      second.stderr.on('data', (c: Buffer) => (said += c.toString()));
      const code = await new Promise<number | null>((done) => second.once('exit', done));
      assert.equal(code, 0, said);
      assert.match(said, /already runs/);
      await h!.waitForVisibility('main', 'visible');
      assert.ok(h!.hostRunning);
    });

    it('opens the settings page in the secondary window from the tray menu', async () => {
      assert.equal(await h!.visibility('secondary'), 'hidden');
      // The menu: the main window, then settings, help, about, then Quit.
      await chooseTrayEntry(await trayIcon('LUMORA'), 'LUMORA', ['Down', 'Down']);
      await h!.waitForVisibility('secondary', 'visible');
      await h!.page('secondary').waitForSelector('[data-page="Setting"]', { timeout: 15_000 });
    });

    it('ends with 0 when Quit is chosen in the tray menu', async () => {
      await chooseTrayEntry(await trayIcon('LUMORA'), 'LUMORA', ['Up']);
      assert.equal(await h!.hostExit(15_000), 0);
    });
  },
);

describe(
  'the package started from the menu on a desktop without a tray',
  { skip: deb ? false : 'LUMORA_PACKAGE_DEB is not set (make test-package)' },
  () => {
    let pkg: Unpacked;
    let h: Harness | undefined;

    before(async () => {
      pkg = unpack();
      process.env.LUMORA_HOST_BINARY = pkg.launcher();
      h = await Harness.start({ addin: 'none' });
    });

    after(async () => {
      await h?.close();
      if (pkg?.root) rmSync(pkg.root, { recursive: true, force: true });
    });

    it('shows the main window, and closing it with no add-in connected ends the program with 0', async () => {
      await h!.waitForVisibility('main', 'visible', 20_000);
      await h!.page('main').waitForSelector('[data-page="Account"]', { timeout: 15_000 });
      await h!.page('main').click(`header button[aria-label="关闭"]`);
      assert.equal(await h!.hostExit(15_000), 0);
    });
  },
);

describe('the installed package', { skip: deb ? false : 'LUMORA_PACKAGE_DEB is not set (make test-package)' }, () => {
  let pkg: Unpacked;
  let h: Harness | undefined;
  const file = (path: string) => join(pkg.root, 'unpacked', path);

  before(async () => {
    pkg = unpack();
    // The add-in starts it as the menu does, saying so: the windows wait for its "00".
    process.env.LUMORA_HOST_BINARY = pkg.launcher(['--by-addin']);
    h = await Harness.start();
  });

  after(async () => {
    await h?.close();
    if (pkg?.root) rmSync(pkg.root, { recursive: true, force: true });
  });

  it('holds the program, its menu entry, the icons, the manual, the logging defaults and the licences', () => {
    const files = [
      'usr/bin/lumora',
      'usr/share/icons/hicolor/scalable/apps/com.lumora.l.svg',
      'usr/share/man/man1/lumora.1.gz',
      'usr/share/lumora/log4rs.yaml',
      `usr/share/doc/${field('Package')}/copyright`,
      `usr/share/doc/${field('Package')}/changelog.gz`,
      'usr/share/metainfo/com.lumora.l.metainfo.xml',
    ];
    for (const f of files) assert.ok(existsSync(file(f)), f);
    // The embedded packages' licences, the same text the about page shows.
    const notices = readFileSync(file(`usr/share/doc/${field('Package')}/third-party-notices.txt`), 'utf8');
    const named = Number(/code of (\d+) packages/.exec(notices)?.[1]);
    assert.ok(named > 10, 'packages named');
    assert.equal(notices.match(/^={72}\n\S+ \S+ \(/gm)?.length, named);
    console.log(`[package] third-party notices name ${named} packages`);
    for (const size of [32, 48, 128, 256]) {
      const png = readFileSync(file(`usr/share/icons/hicolor/${size}x${size}/apps/com.lumora.l.png`));
      assert.equal(png.readUInt32BE(16), size, `PNG width at ${size}`);
      assert.equal(png.readUInt32BE(20), size, `PNG height at ${size}`);
    }
    assert.equal(pkg.entry.Type, 'Application');
    assert.equal(pkg.entry.Icon, 'com.lumora.l');
    assert.equal(pkg.entry.Exec, 'lumora --data-folder');
    assert.ok(
      pkg.entry['Name[zh_CN]'] && pkg.entry['Comment[zh_CN]'] && pkg.entry.Keywords,
      'Chinese name and keywords',
    );
    assert.match(field('Depends'), /libqt6webenginewidgets6/);
  });

  it('is a development package by its name and version, or a release by both', () => {
    const dev = field('Version').endsWith('~dev');
    assert.equal(field('Package'), dev ? 'lumora-devbuild' : 'lumora');
    assert.equal(field('Conflicts'), dev ? 'lumora' : 'lumora-devbuild');
  });

  it('answers --help and --version without starting', () => {
    const program = file('usr/bin/lumora');
    const where = mkdtempSync(join(tmpdir(), 'lumora-answer-'));
    try {
      assert.match(execFileSync(program, ['--help'], { cwd: where, encoding: 'utf8' }), /^Usage: lumora /);
      assert.equal(
        execFileSync(program, ['--version'], { cwd: where, encoding: 'utf8' }).split(' ')[1]?.trim(),
        field('Version'),
      );
      assert.deepEqual(readdirSync(where), []);
    } finally {
      rmSync(where, { recursive: true, force: true });
    }
  });

  it('carries the version the updater compares', async () => {
    await h!.callHost('main', 'get_window_id'); // opens the test's channel in the page
    const config = await h!
      .page('main')
      .evaluate(
        async () =>
          (await (window as unknown as { __e2eBridge: Promise<{ host: { config: string } }> }).__e2eBridge).host.config,
      );
    const { version } = JSON.parse(config) as { version: string };
    // A development package says so after the version the updater compares.
    assert.ok([version, `${version}~dev`].includes(field('Version')), `${field('Version')} against ${version}`);
  });

  it('keeps its store and logging configuration in the data folder, not where it was started', async () => {
    const dataFolder = join(h!.hostDir, 'data', 'LUMORA');
    assert.ok(existsSync(join(dataFolder, 'lumora_store')), 'store in the data folder');
    assert.equal(
      readFileSync(join(dataFolder, 'log4rs.yaml'), 'utf8'),
      readFileSync(file('usr/share/lumora/log4rs.yaml'), 'utf8'),
    );
    // Lines below a warning reach the file within half a second.
    await waitFor('the log file to hold the start', () =>
      /succeed to config log/.test(readFileSync(join(dataFolder, 'log', 'lumora.log'), 'utf8')),
    );
    assert.ok(!existsSync(join(h!.hostDir, 'lumora_store')), 'nothing in the folder it was started from');
  });

  it('shows the same notices on its about page, with the count of packages they name', async () => {
    const notices = readFileSync(file(`usr/share/doc/${field('Package')}/third-party-notices.txt`), 'utf8');
    const named = /code of (\d+) packages/.exec(notices)?.[1];
    const page = h!.page('secondary');
    await page.waitForSelector('#open-notices', { timeout: 15_000 });
    await page.evaluate(() => document.getElementById('open-notices')?.click());
    const text = await page.waitForFunction(() => document.getElementById('notices-text')?.textContent, {
      timeout: 15_000,
    });
    assert.equal(await text.jsonValue(), notices);
    const summary = await page.evaluate(() => document.getElementById('notices-summary')?.textContent ?? '');
    assert.ok(summary.includes(`${named}`), summary);
    await page.evaluate(() => (document.querySelector('[role="dialog"] button') as HTMLElement | null)?.click());
  });

  it('started by the add-in, stays hidden until the add-in says "00"', async () => {
    assert.equal(await h!.visibility('main'), 'hidden');
    await h!.sendToHost('00');
    await h!.waitForVisibility('main', 'visible');
    await h!.page('main').waitForSelector('[data-page="Account"]', { timeout: 15_000 });
    await h!.screenshot('main', 'package-account');
  });
});
