// The window's first add-in connection, opened by the entry script while the
// front end is still loading: at once when the host has put the add-in's
// address on the page (`window.lumoraAddinLink`), else once the bridge has
// given it. The add-in learns of the page at once; whatever it sends before the
// route follower mounts waits in the link, and the follower takes the link
// over (`takeStartLink`) instead of opening its own.

import { addinLinkUrl, connectHost } from '../host';
import { AddinLink, type SocketFactory } from './link';

declare global {
  interface Window {
    /** The add-in's address, set by the host before any page script runs. */
    lumoraAddinLink?: unknown;
  }
}

let startLink: AddinLink | null = null;
// The same link, kept after it was handed over (see windowStartLink).
let openedLink: AddinLink | null = null;

/** Opens the start link to `url` (once per window; a second call is ignored). */
export function openStartLink(url: string, createSocket?: SocketFactory): void {
  if (startLink) return;
  startLink = new AddinLink(url, createSocket);
  openedLink = startLink;
  startLink.start();
}

/** The window's start link, whether or not its owner has taken it over yet. */
export function windowStartLink(): AddinLink | null {
  return openedLink;
}

/** Hands the start link to its owner, once; later callers get null. */
export function takeStartLink(): AddinLink | null {
  const link = startLink;
  startLink = null;
  return link;
}

/** Opens the start link at the address the host gave, or after the bridge connects. */
export function openStartLinkEarly(createSocket?: SocketFactory): void {
  const given = window.lumoraAddinLink;
  if (typeof given === 'string' && /^wss?:\/\/[^\s]+$/.test(given)) {
    openStartLink(given, createSocket);
    return;
  }
  connectHost().then(
    () => openStartLink(addinLinkUrl(), createSocket),
    // The front end reports a bridge that cannot connect; the route follower
    // then opens its own link.
    () => undefined,
  );
}
