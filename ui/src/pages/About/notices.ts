/**
 * The third-party notices the build writes beside the bundle (see
 * ui/build/thirdPartyNotices.ts), as a script module of our own origin that
 * the about page loads only when asked.
 */
export const NOTICES_MODULE = '/assets/third-party-notices.js';

export interface Notices {
  /** The whole text, as the package ships it in third-party-notices.txt. */
  text: string;
  /** How many packages it names. */
  count: number;
}

export async function loadNotices(): Promise<Notices> {
  const module = (await import(/* @vite-ignore */ NOTICES_MODULE)) as { default: unknown; count: unknown };
  if (typeof module.default !== 'string' || typeof module.count !== 'number')
    throw new Error('the notices module holds no notices');
  return { text: module.default, count: module.count };
}
