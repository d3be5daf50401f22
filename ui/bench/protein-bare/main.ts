// The protein page's load without the page: the same viewer code in a page
// of its own (no React, no host bridge), downloading with the webview's own
// fetch. The load benchmark runs both in the same webview and compares.

import { ProteinViewer } from '../../src/pages/ProteinVisualization/proteinViewer';
import type { StructureFormat } from '../../src/pages/ProteinVisualization/sources';

let viewer: Promise<ProteinViewer> | null = null;

/** Milliseconds from the call to the first frame drawn after the load; creates the viewer on the first call. */
async function benchLoad(url: string, format: StructureFormat): Promise<number> {
  const t0 = performance.now();
  viewer ??= ProteinViewer.create(document.getElementById('viewer') as HTMLElement);
  const v = await viewer;
  const reply = await fetch(url);
  if (!reply.ok) throw new Error(`GET ${url}: ${reply.status}`);
  await v.load(await reply.text(), format, url);
  await v.settleHomeView();
  await v.firstFrame();
  return performance.now() - t0;
}

(window as unknown as { benchLoad: typeof benchLoad }).benchLoad = benchLoad;
document.title = 'ready';
