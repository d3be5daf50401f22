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
// the CPU and the GPU side only composites them. Rasterised on the GPU, every
// kind of draw of the pages' styles is a GL program of its own, and the
// graphics driver, which runs in this process, keeps what it builds for each
// program for as long as the engine keeps the program, hidden windows or
// not: with software GL, 40 to 45 MiB after an hour of use, nearly all the
// host's growth. Pages of forms and lists draw as fast either way; WebGL
// (the structure viewer) still runs on the GPU.
void addEngineSwitches();

}  // namespace lumora
