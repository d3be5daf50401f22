// What the system clipboard holds, read as another program on the same
// display reads it (xclip). The host's own clipboard.readText answers only
// right after a press in the page, which a test's reading is not.

import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);

/** The clipboard's text, or null while nobody offers one. */
export async function clipboardText(): Promise<string | null> {
  try {
    const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard'], { timeout: 5_000 });
    return stdout;
  } catch {
    return null;
  }
}
