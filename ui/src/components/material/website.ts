// Pages of the product's web site that the material popover opens in the
// system browser. The site is where the version manifest lives
// ("<site>/static/lumora-version.json"), so its address follows the host's
// configuration of the manifest.

import { hostConfig, logError, shell } from '../../host';

const MANIFEST_PATH = '/static/lumora-version.json';

/** The citation guide (引用方式汇总). */
export const CITATION_GUIDE_PATH = '/%E5%BC%95%E7%94%A8%E6%96%B9%E5%BC%8F%E6%B1%87%E6%80%BB.html';
/** The rights statement (版权申明). */
export const RIGHTS_STATEMENT_PATH = '/%E7%89%88%E6%9D%83%E7%94%B3%E6%98%8E.html';

/** Base address of the product's web site. */
export function websiteBase(): string {
  const manifest = hostConfig().versionManifest;
  if (manifest.endsWith(MANIFEST_PATH)) return manifest.slice(0, -MANIFEST_PATH.length);
  try {
    return new URL(manifest).origin;
  } catch {
    return manifest;
  }
}

/** Opens a page of the web site in the system browser. */
export function openWebsitePage(path: string): void {
  shell.open(websiteBase() + path).catch((err: unknown) => logError('material', `opening ${path} failed`, err));
}
