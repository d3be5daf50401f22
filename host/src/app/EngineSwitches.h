#pragma once

namespace lumora {

// Chromium switches the host runs its web engine with, added to whatever
// QTWEBENGINE_CHROMIUM_FLAGS already holds. Must run before the QApplication
// exists.
//
// --process-per-site: both windows show pages of the same origin, so one
// renderer process serves them instead of one each. That saves a renderer's
// memory and its start, and the second window finds the shared front-end
// script already compiled in that process.
//
// --disable-background-timer-throttling, --disable-renderer-backgrounding:
// our windows are hidden most of their lives (from start-up until the add-in
// shows them) and must still answer the add-in at once. Chromium would treat
// their pages as background tabs: timers aligned to whole seconds (a page
// waiting on a short timer, such as React's reveal of a loaded page, then
// waits up to a second) and the renderer at a lower CPU priority.
//
// --disable-gpu-rasterization: the renderer rasterises the pages' tiles on
// the CPU and the GPU side only composites them. With the tiles rasterised
// on the GPU, the graphics driver, which runs in this process, held 40 to
// 45 MiB more after an hour of use with software GL (its own allocations,
// still live with both windows hidden and after a memory-pressure signal):
// nearly all the host's growth. The tools open as fast warm either way (a
// first open that draws many pictures, the material page's, took up to
// 70 ms more on two cores); WebGL (the structure viewer) still runs on the
// GPU.
void addEngineSwitches();

}  // namespace lumora
