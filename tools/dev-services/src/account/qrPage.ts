// The page a WeChat QR address leads to: a drawn stand-in QR pattern and two
// buttons that complete the pending sign-in or binding as a phone would.
import { createHash } from 'node:crypto';

function pattern(seed: string): string {
  const bits = createHash('sha256').update(seed).digest();
  const cells: string[] = [];
  const n = 21;
  for (let y = 0; y < n; y++) {
    for (let x = 0; x < n; x++) {
      const finder = (x < 7 && y < 7) || (x >= n - 7 && y < 7) || (x < 7 && y >= n - 7);
      const on = finder
        ? Math.max(Math.abs((x % (n - 7)) - 3), Math.abs((y % (n - 7)) - 3)) !== 2
        : ((bits[(y * n + x) % 32] >> (x % 8)) & 1) === 1;
      if (on) cells.push(`<rect x="${x}" y="${y}" width="1" height="1"/>`);
    }
  }
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="-1 -1 23 23" width="220" height="220"><rect x="-1" y="-1" width="23" height="23" fill="#fff"/><g fill="#111">${cells.join('')}</g></svg>`;
}

function escapeHtml(s: string): string {
  return s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

/** JSON text that is safe inside a script element. */
function js(v: unknown): string {
  return JSON.stringify(v).replace(/</g, '\\u003c');
}

export function qrPage(base: string, kind: 'login' | 'bind', tmpUid: string): string {
  const uid = escapeHtml(tmpUid);
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>WeChat QR (development stand-in)</title>
<style>body{font-family:sans-serif;text-align:center;margin:16px}button{margin:6px;padding:8px 12px;font-size:14px}#out{margin-top:10px;color:#00B578}</style>
</head><body>
<div>${kind === 'login' ? 'WeChat sign-in' : 'WeChat binding'} · ${uid}</div>
${pattern(kind + tmpUid)}
<div><button id="registered">scan as a registered user</button><button id="new">scan as a new user</button></div>
<div id="out"></div>
<script>
for (const as of ['registered', 'new']) {
  document.getElementById(as).addEventListener('click', async () => {
    const r = await fetch(${js(base + '/wechat/scan')}, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ tmp_uid: ${js(tmpUid)}, as }),
    });
    const j = await r.json();
    document.getElementById('out').textContent = r.ok ? 'Scanned. The program picks the result up shortly.' : (j.message || 'Scan failed');
  });
}
</script>
</body></html>`;
}
