// The about page's update check: the version manifest on the vendor's web
// site against the front end's own version.

import { FRONTEND_VERSION } from '../../utils/constants';

/** The front end's update date, shown beside its version. */
export const UPDATE_DATE = '20241210';

/** Asked when the manifest names another version (fixed text). */
export const UPDATE_PROMPT = '发现新版本，前往官网更新';

/** Where the manifest lives below the vendor's site. */
export const MANIFEST_PATH = '/static/lumora-version.json';

/**
 * The version a manifest reply names, without its leading character (a "v");
 * null when the reply has no version text.
 */
export function manifestVersion(reply: unknown): string | null {
  if (typeof reply !== 'object' || reply === null) return null;
  const version = (reply as { version?: unknown }).version;
  if (typeof version !== 'string' || version === '') return null;
  return version.slice(1);
}

/** Any difference from the running version, older or newer, counts as an update. */
export function isOtherVersion(version: string, current: string = FRONTEND_VERSION): boolean {
  return version !== current;
}

/** The vendor's home page: the site the manifest is published on. */
export function vendorHome(manifestUrl: string): string {
  if (manifestUrl.endsWith(MANIFEST_PATH)) return manifestUrl.slice(0, -MANIFEST_PATH.length) + '/';
  return new URL('/', manifestUrl).href;
}

/** Where the site publishes the picture of the product's official channel QR code. */
export const CHANNEL_QR_PATH = 'static/lumora-channel-qr.png';

/** The official channel's QR picture, on the same configured site as the manifest. */
export function channelQrPicture(manifestUrl: string): string {
  return vendorHome(manifestUrl) + CHANNEL_QR_PATH;
}
