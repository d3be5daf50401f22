// axe-core in the real host's pages: its source goes into the page over the
// DevTools protocol (the pages' CSP admits only the built scripts), and a run
// reports the serious and critical violations of the WCAG 2.1 A/AA rules.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import type { Page } from 'puppeteer-core';

const require = createRequire(import.meta.url);
let source: string | null = null;

/** One violation, reduced to what a failing test should print. */
export interface Finding {
  id: string;
  impact: string;
  help: string;
  /** Each offending element: its selector and, for a contrast failure, its colours and ratio. */
  targets: string[];
}

const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
const BLOCKING = new Set(['serious', 'critical']);

/** Puts axe-core into the page once per document. */
export async function injectAxe(page: Page): Promise<void> {
  if (await page.evaluate(() => typeof (window as { axe?: unknown }).axe === 'object')) return;
  source ??= readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  await page.evaluate(source);
}

/** Runs axe-core on the whole document (or `within`); returns the serious and critical violations. */
export async function seriousViolations(page: Page, within?: string): Promise<Finding[]> {
  await injectAxe(page);
  const found = await page.evaluate(
    async (tags: string[], scope: string | null) => {
      type AxeResult = {
        violations: {
          id: string;
          impact: string | null;
          help: string;
          nodes: { target: unknown[]; html: string; any: { data?: unknown }[] }[];
        }[];
      };
      const axe = (window as unknown as { axe: { run: (ctx: unknown, opts: unknown) => Promise<AxeResult> } }).axe;
      const result = await axe.run(scope ? { include: [scope] } : document, {
        runOnly: { type: 'tag', values: tags },
        resultTypes: ['violations'],
      });
      return result.violations.map((v) => ({
        id: v.id,
        impact: v.impact ?? '',
        help: v.help,
        nodes: v.nodes.slice(0, 8).map((n) => ({ target: n.target.join(' '), html: n.html, data: n.any[0]?.data })),
      }));
    },
    TAGS,
    within ?? null,
  );
  return found
    .filter((f) => BLOCKING.has(f.impact))
    .map(({ nodes, ...f }) => ({
      ...f,
      targets: nodes.map((n) => `${n.target}${colours(n.data)} ${n.html.slice(0, 80)}`),
    }));
}

/** A contrast failure names its colours, so the fix can be read off the output. */
function colours(data: unknown): string {
  const d = (data ?? {}) as {
    fgColor?: string;
    bgColor?: string;
    contrastRatio?: number;
    expectedContrastRatio?: string;
  };
  if (!d.fgColor || !d.bgColor) return '';
  return ` [${d.fgColor} on ${d.bgColor}: ${d.contrastRatio ?? '?'}, needs ${d.expectedContrastRatio ?? '?'}]`;
}

/** One line per violation, for the test output. */
export function describeFindings(findings: Finding[]): string {
  return findings.map((f) => `  ${f.impact} ${f.id}: ${f.help} -> ${f.targets.join(' | ')}`).join('\n');
}

/** Moves a window's page to `path` inside the app, as its router would on a link. */
export async function goTo(page: Page, path: string): Promise<void> {
  await page.evaluate((p: string) => {
    window.history.pushState(null, '', p);
    window.dispatchEvent(new PopStateEvent('popstate'));
  }, path);
}
