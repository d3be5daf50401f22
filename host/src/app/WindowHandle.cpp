/*
 * Carries window operations from any thread to the UI thread. Each WindowHandle method passes a
 * small function to onUiThread(), which runs it through UiThread::call() and reports whether the
 * widget was still there to receive it.
 */
#include "app/WindowHandle.h"

#include "app/UiThread.h"

namespace lumora {

void windowops::reveal(QWidget &w) {
    w.show();
    unminimize(w);
    w.raise();
    w.activateWindow();
    w.setFocus();
}

void windowops::unminimize(QWidget &w) {
    // Clears just the minimised bit, so a maximised window comes back maximised.
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
}

WindowHandle::WindowHandle(QWidget *window) : window_(window) {}

// The pointer is tested on the UI thread, in the same hop that uses it. If the hop is dropped at
// shut-down, `done` stays false.
bool WindowHandle::onUiThread(const std::function<void(QWidget &)> &op) {
    bool done = false;
    UiThread::call([&] {
        if (window_) {
            op(*window_);
            done = true;
        }
    });
    return done;
}

WindowControl::Revealed WindowHandle::reveal() {
    // The three steps cannot fail apart: the window is there or it is gone.
    const bool done = onUiThread([](QWidget &w) { windowops::reveal(w); });
    return {done, done, done};
}

bool WindowHandle::unminimize() {
    return onUiThread([](QWidget &w) { windowops::unminimize(w); });
}

bool WindowHandle::hide() {
    return onUiThread([](QWidget &w) { w.hide(); });
}

bool WindowHandle::close() {
    return onUiThread([](QWidget &w) { w.close(); });
}

bool WindowHandle::minimize() {
    return onUiThread([](QWidget &w) { w.showMinimized(); });
}

std::optional<bool> WindowHandle::isVisible() {
    bool visible = false;
    if (!onUiThread([&](QWidget &w) { visible = w.isVisible(); })) return std::nullopt;
    return visible;
}

}  // namespace lumora
