// zod, set up for the webview: its content policy forbids eval, so zod must
// not probe `new Function` for its fast path. Forms import `z` from here.
// The functional build is used: it tree-shakes to a fifth of the classic
// one, and the sign-in page, a start page, carries it.

import * as z from 'zod/mini';

z.config({ jitless: true });

export { z };
