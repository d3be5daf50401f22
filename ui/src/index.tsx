// The window's entry script, kept small: it opens the add-in link, then loads
// the front end. The link opens first so the add-in can reach the page while
// the larger script is still being compiled; the route follower takes the
// link over when it mounts.

import { openStartLinkEarly } from './addin/startLink';
import { connectHost } from './host';

openStartLinkEarly();
// The bridge's handshake starts now too; the front end awaits the same one.
connectHost().catch(() => undefined);

import('./boot').catch((err: unknown) => {
  console.error('[start] could not load the front end', err);
});
