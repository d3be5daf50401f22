// zod, set up for the webview: its content policy forbids eval, so zod must
// not probe `new Function` for its fast path. Forms import `z` from here.
// The functional build is used: it tree-shakes to a fifth of the classic
// one, and the sign-in page, a start page, carries it.

import * as z from 'zod/mini';

// A broken rule's message is a key of the string tables, shown under the
// field in the page's language; zod's own texts ("Invalid input") are for
// developers. A rule's own message (a key too) wins over these.
z.config({
  jitless: true,
  customError: (issue) => {
    if (issue.code === 'too_small' && issue.minimum === 1) return 'This field is required';
    return 'This value is not valid';
  },
});

export { z };
