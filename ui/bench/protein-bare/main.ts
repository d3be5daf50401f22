// The protein page's load without the page: the same viewer code in a page
// of its own (no React, no host bridge), downloading with the webview's own
// fetch. The load benchmark runs both in the same webview and compares.
// The 3840 x 2160 picture here is the viewer library's own export, as a
// reference for the page's.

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

/**
 * Milliseconds the viewer library's own picture facility takes for the
 * 3840 x 2160 picture without background, PNG bytes in hand, of what was loaded last.
 */
async function benchPicture(): Promise<number> {
  if (!viewer) throw new Error('nothing loaded');
  const helper = (await viewer).plugin.helpers.viewportScreenshot;
  if (!helper) throw new Error('the viewer has no picture facility');
  helper.behaviors.values.next({
    ...helper.values,
    resolution: { name: 'ultra-hd', params: {} },
    format: { name: 'png', params: {} },
    transparent: true,
  });
  const t0 = performance.now();
  const url = await helper.getImageDataUri();
  const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
  if (bytes.length === 0) throw new Error('an empty picture');
  return performance.now() - t0;
}

Object.assign(window, { benchLoad, benchPicture });
document.title = 'ready';
