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
void addEngineSwitches();

}  // namespace lumora
