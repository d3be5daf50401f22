// The end-to-end run's progress, for a run of many minutes: each file as it
// starts with the running count ("[12/27] test/palettes.test.ts"), each test
// as it starts and how it ended, a line while a test runs long, and the
// failures again at the end. Plain text: no colour codes, whatever the output is.

import { relative } from 'node:path';
import process from 'node:process';
import { Transform } from 'node:stream';
import { clearInterval, setInterval } from 'node:timers';

/** A quiet stretch longer than this gets a line saying what still runs. */
const QUIET_MS = 25_000;

// Plain JavaScript: the test runner loads its reporter before the TypeScript
// loader is in place.

/**
 * @typedef {{ name: string, nesting: number, file?: string, skip?: boolean | string, todo?: boolean | string,
 *   message?: string, details?: { duration_ms?: number, type?: string,
 *   error?: { message?: string, cause?: unknown, stack?: string, failureType?: string } } }} TestData
 * @typedef {{ type: string, data: TestData }} TestEvent
 */

/** @param {number | undefined} ms */
const seconds = (ms) => `${((ms ?? 0) / 1000).toFixed(1)} s`;
/** @param {string} file */
const shortFile = (file) => relative(process.cwd(), file) || file;

/** The error text of a failure: the assertion's or the cause's message and the first lines of its stack. */
/** @param {TestData} data */
function failureText(data) {
  const error = data.details?.error;
  const cause = /** @type {{ message?: string, stack?: string } | undefined} */ (error?.cause);
  const message = cause?.message ?? error?.message ?? 'failed';
  const stack = (cause?.stack ?? error?.stack ?? '')
    .split('\n')
    .filter((line) => /^\s+at /.test(line))
    .slice(0, 3)
    .join('\n');
  return stack ? `${message.trim()}\n${stack}` : message.trim();
}

/** @returns {Transform} */
export default function progressReporter() {
  /** @type {string[]} */
  const files = [];
  /** @type {string[]} */
  const failures = [];
  let started = 0;
  let passed = 0;
  let failed = 0;
  let skipped = 0;
  /** @type {{ name: string, since: number } | null} */
  let running = null;
  let lastLine = Date.now();
  const begun = Date.now();
  // The runner takes in files one at a time; the command line names them all.
  const named = process.argv.filter((arg) => /\.test\.[cm]?[jt]s$/.test(arg)).length;

  const stream = new Transform({
    writableObjectMode: true,
    /** @param {TestEvent} event */
    transform(event, _encoding, done) {
      const { data } = event;
      const isFile = data.file !== undefined && data.name === data.file;
      const indent = '  '.repeat(data.nesting + 1);
      let out = '';
      switch (event.type) {
        case 'test:enqueue':
          if (isFile && !files.includes(data.name)) files.push(data.name);
          break;
        case 'test:dequeue':
          if (isFile) {
            started += 1;
            out = `[${started}/${Math.max(named, files.length)}] ${shortFile(data.name)}\n`;
          } else {
            running = { name: data.name, since: Date.now() };
            out = `${indent}> ${data.name}\n`;
          }
          break;
        case 'test:pass':
          if (isFile) break;
          running = null;
          if (data.details?.type === 'suite') {
            out = `${indent}ok ${data.name} (${seconds(data.details?.duration_ms)})\n`;
          } else if (data.skip !== undefined || data.todo !== undefined) {
            skipped += 1;
            out = `${indent}skipped ${data.name}${typeof data.skip === 'string' ? `: ${data.skip}` : ''}\n`;
          } else {
            passed += 1;
            out = `${indent}ok ${data.name} (${seconds(data.details?.duration_ms)})\n`;
          }
          break;
        case 'test:fail': {
          if (isFile) break;
          running = null;
          if (data.details?.type === 'suite' && data.details.error?.failureType === 'subtestsFailed') {
            out = `${indent}FAILED ${data.name} (${seconds(data.details?.duration_ms)})\n`;
            break;
          }
          failed += 1;
          const text = failureText(data);
          const where = data.file ? ` (${shortFile(data.file)})` : '';
          failures.push(`${data.name}${where}\n${text.replace(/^/gm, '    ')}`);
          out = `${indent}FAILED ${data.name} (${seconds(data.details?.duration_ms)})\n${text.replace(/^/gm, `${indent}  `)}\n`;
          break;
        }
        case 'test:stdout':
        case 'test:stderr':
          out = (data.message ?? '').replace(/^(?=.)/gm, '      | ');
          break;
        default:
          break;
      }
      if (out) lastLine = Date.now();
      done(null, out || undefined);
    },
    flush(done) {
      clearInterval(ticker);
      let summary = `\n${passed} passed, ${failed} failed, ${skipped} skipped in ${files.length} files (${seconds(Date.now() - begun)})\n`;
      if (failures.length) summary += `\nFailures:\n${failures.map((f) => `  ${f}`).join('\n')}\n`;
      done(null, summary);
    },
  });

  const ticker = setInterval(() => {
    if (!running || Date.now() - lastLine < QUIET_MS) return;
    lastLine = Date.now();
    stream.push(`      ... ${running.name} still running (${seconds(Date.now() - running.since)})\n`);
  }, 5000);
  ticker.unref();
  return stream;
}
