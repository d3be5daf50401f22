// The console page: buttons for every add-in message, the virtual slide and
// the message log. Plain DOM; texts from the wire are set with textContent.
import { ROUTES } from './protocol.js';

export function consolePage(adminBase: string): string {
  const cfg = JSON.stringify({ admin: adminBase, routes: ROUTES }).replace(/</g, '\\u003c');
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Add-in simulator</title>
<style>
body{font-family:sans-serif;margin:12px;font-size:13px;color:#222}
h2{font-size:15px;margin:14px 0 6px}
.cols{display:flex;gap:18px;align-items:flex-start}.col{flex:1;min-width:0}
button{margin:2px;padding:3px 7px;font-size:12px;cursor:pointer}
table{border-collapse:collapse;width:100%}td,th{border-bottom:1px solid #eee;padding:2px 4px;text-align:left;vertical-align:top}
#log{max-height:420px;overflow:auto;font-family:monospace;font-size:12px}
.in{color:#0052D9}.out{color:#b0400f}.swatch{display:inline-block;width:28px;height:28px;margin-right:4px;border:1px solid #ccc}
#images img{max-width:200px;max-height:140px;border:1px solid #ccc;margin:4px;background:#fafafa}
.err{color:#d00}.kv td:first-child{color:#666;width:130px}#conns{color:#555}
</style></head><body>
<div><b>Presentation add-in simulator</b> · <span id="conns">no connection</span></div>
<div class="cols">
<div class="col">
<h2>Host commands</h2>
<div id="hostButtons"></div>
<div>GET_STORE key <input id="storeKey" value="token" size="14"><button id="askStore">6 + key</button></div>
<div>App type <input id="appType" value="wps" size="8"><button id="sendType">T + type</button></div>
<div>Text to host <input id="hostText" size="14"><button id="sendHost">send</button></div>
<h2>Page messages</h2>
<table id="routes"><tr><th>route</th><th>main ("1")</th><th>secondary ("4")</th></tr></table>
<div id="pageButtons"></div>
<div>Category <select id="cat"></select><button id="sendCat">digit + "catalog"</button></div>
<div>Text to pages <input id="pageText" size="14"><button id="sendPages">send</button></div>
<h2>Download scenario</h2>
<label><input type="radio" name="sc" value="a" checked> inserted ("a" then "k1")</label>
<label><input type="radio" name="sc" value="w"> previous download running ("w")</label>
<label><input type="radio" name="sc" value="s"> no slide selected ("s")</label>
</div>
<div class="col">
<h2>Virtual slide</h2>
<table class="kv" id="slide"></table>
<div id="theme"></div>
<div id="images"></div>
<h2>Messages</h2>
<div id="log"><table id="logTable"></table></div>
</div></div>
<script>
const CFG = ${cfg};
const $ = (id) => document.getElementById(id);
async function api(path, body) {
  const r = await fetch(CFG.admin + path, body ? { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) } : {});
  return r.json();
}
function button(parent, label, onClick) {
  const b = document.createElement('button');
  b.textContent = label;
  b.addEventListener('click', onClick);
  parent.appendChild(b);
  return b;
}
const toHost = (text) => api('/send', { to: 'host', text });
const toPages = (text) => api('/send', { to: 'pages', text });
const HOST = [['show main', '00'], ['show secondary', '01'], ['hide', '1'], ['quit', '2'], ['login status', '3'], ['sign out', '4'],
  ['language zh', '5zh'], ['language en', '5en'], ['minimise', '8'], ['restore', '9'], ['accounts panel (U)', 'U'],
  ['inserted (a)', 'a'], ['wait (w)', 'w'], ['select slide (s)', 's'], ['download done (k1)', 'k1']];
for (const [label, text] of HOST) button($('hostButtons'), label + ' "' + text + '"', () => toHost(text));
$('askStore').addEventListener('click', () => toHost('6' + $('storeKey').value));
$('sendType').addEventListener('click', () => toHost('T' + $('appType').value));
$('sendHost').addEventListener('click', () => toHost($('hostText').value));
for (const r of CFG.routes) {
  const tr = document.createElement('tr');
  const td0 = document.createElement('td'); td0.textContent = '/' + r; tr.appendChild(td0);
  for (const p of ['1', '4']) { const td = document.createElement('td'); button(td, p + r, () => toPages(p + r)); tr.appendChild(td); }
  $('routes').appendChild(tr);
}
for (const [label, text] of [['smart erase', 'a1'], ['protein viewer', 'a2'], ['nothing selected', '20'], ['shapes selected', '21'], ['smart selection done', '22']])
  button($('pageButtons'), label + ' "' + text + '"', () => toPages(text));
['0 cells', '1 proteins', '2 nucleic acids', '3 membranes', '4 chemicals', '5 organs', '6 medical tools', '7 general items', '8 none'].forEach((l) => {
  const o = document.createElement('option'); o.value = l[0]; o.textContent = l; $('cat').appendChild(o);
});
$('sendCat').addEventListener('click', () => toPages($('cat').value + 'catalog'));
$('sendPages').addEventListener('click', () => toPages($('pageText').value));
for (const r of document.querySelectorAll('input[name=sc]')) r.addEventListener('change', () => api('/scenario', { download: r.value }));

let since = 0;
function row(table, cells, cls) {
  const tr = document.createElement('tr');
  if (cls) tr.className = cls;
  for (const c of cells) { const td = document.createElement('td'); td.textContent = c; tr.appendChild(td); }
  table.appendChild(tr);
  return tr;
}
function showSlide(s) {
  const t = $('slide'); t.textContent = '';
  const v = (x) => (x === null || x === undefined ? '—' : x);
  row(t, ['signed in', s.signedIn === null ? 'unknown' : s.signedIn ? 'yes' : 'no']);
  row(t, ['last randomise', v(s.randomize && s.randomize.words)]);
  row(t, ['last selection', v(s.selection && s.selection.words)]);
  row(t, ['tools', v(s.tools && s.tools.words)]);
  row(t, ['quick tools', v(s.quickTools && s.quickTools.words)]);
  row(t, ['add-in language', v(s.language)]);
  row(t, ['activations', String(s.activations)]);
  row(t, ['store answer', s.lastStoreAnswer ? s.lastStoreAnswer.key + ' = ' + s.lastStoreAnswer.value : '—']);
  row(t, ['avatar notice', v(s.headimgurl)]);
  const th = $('theme'); th.textContent = s.theme ? 'Theme: ' : '';
  for (const c of s.theme || []) { const sw = document.createElement('span'); sw.className = 'swatch'; sw.style.background = c; sw.title = c; th.appendChild(sw); }
  const im = $('images'); im.textContent = '';
  for (const i of s.images.slice().reverse()) {
    const d = document.createElement('div');
    const cap = document.createElement('div');
    cap.textContent = '#' + i.seq + ' ' + i.source + ': ' + i.location + (i.width ? ' (' + i.width + ' x ' + i.height + ')' : '');
    d.appendChild(cap);
    if (i.mediaId) { const img = document.createElement('img'); img.src = '/media/' + i.mediaId; d.appendChild(img); }
    if (i.error) { const e = document.createElement('div'); e.className = 'err'; e.textContent = i.error; d.appendChild(e); }
    im.appendChild(d);
  }
}
async function poll() {
  try {
    const st = await api('/state?since=' + since);
    const kinds = st.connections.map((c) => '#' + c.id + ' ' + c.kind);
    $('conns').textContent = kinds.length ? kinds.join(', ') : 'no connection';
    for (const r of document.querySelectorAll('input[name=sc]')) r.checked = r.value === st.scenario;
    showSlide(st.slide);
    for (const m of st.messages) {
      row($('logTable'), [m.time.slice(11, 23), m.dir === 'in' ? '<-' : m.dir === 'refused' ? '<-x' : '->', '#' + m.conn + ' ' + m.kind, JSON.stringify(m.text), m.note || ''], m.dir);
      since = m.seq;
    }
    if (st.messages.length) $('log').scrollTop = $('log').scrollHeight;
  } catch (e) { $('conns').textContent = 'simulator unreachable'; }
  setTimeout(poll, 1000);
}
poll();
</script></body></html>`;
}
