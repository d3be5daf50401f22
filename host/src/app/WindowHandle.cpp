#include "app/WindowHandle.h"

#include "app/UiThread.h"

namespace lumora {

WindowHandle::WindowHandle(QWidget *window) : window_(window) {}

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

bool WindowHandle::show() {
    return onUiThread([](QWidget &w) { w.show(); });
}

bool WindowHandle::unminimize() {
    return onUiThread([](QWidget &w) {
        if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    });
}

bool WindowHandle::focus() {
    return onUiThread([](QWidget &w) {
        w.raise();
        w.activateWindow();
        w.setFocus();
    });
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
