// zod, set up for the webview: its content policy forbids eval, so zod must
// not probe `new Function` for its fast path. Forms import `z` from here.

import { z } from 'zod';

z.config({ jitless: true });

export { z };
