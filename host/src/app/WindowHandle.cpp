#include "app/WindowHandle.h"

#include "app/PageWindow.h"
#include "app/UiThread.h"

namespace lumora {

WindowHandle::WindowHandle(PageWindow *window) : window_(window) {}

bool WindowHandle::onUiThread(const std::function<void(PageWindow &)> &op) {
    bool done = false;
    UiThread::call([&] {
        if (window_) {
            op(*window_);
            done = true;
        }
    });
    return done;
}

bool WindowHandle::show() {
    return onUiThread([](PageWindow &w) { w.show(); });
}

bool WindowHandle::unminimize() {
    return onUiThread([](PageWindow &w) {
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    });
}

bool WindowHandle::focus() {
    return onUiThread([](PageWindow &w) {
        w.raise();
        w.activateWindow();
        w.setFocus();
    });
}

bool WindowHandle::hide() {
    return onUiThread([](PageWindow &w) { w.hide(); });
}

bool WindowHandle::close() {
    return onUiThread([](PageWindow &w) { w.close(); });
}

bool WindowHandle::minimize() {
    return onUiThread([](PageWindow &w) { w.showMinimized(); });
}

std::optional<bool> WindowHandle::isVisible() {
    bool visible = false;
    if (!onUiThread([&](PageWindow &w) { visible = w.isVisible(); })) return std::nullopt;
    return visible;
}

}  // namespace lumora
