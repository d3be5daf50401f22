#include "app/WindowHandle.h"

#include "app/PageWindow.h"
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

Result<void> WindowHandle::onUiThread(const std::function<void(QWidget &)> &op) {
    bool done = false;
    UiThread::call([&] {
        if (window_) {
            op(*window_);
            done = true;
        }
    });
    if (!done) return fail("gone", QStringLiteral("the window is gone"));
    return {};
}

WindowControl::Revealed WindowHandle::reveal() {
    // The three steps cannot fail apart: the window is there or it is gone.
    // A page window may first have its page lay it out (PageWindow::requestShow).
    const bool done = onUiThread([](QWidget &w) {
                          if (auto *page = qobject_cast<PageWindow *>(&w))
                              page->requestShow();
                          else
                              windowops::reveal(w);
                      }).ok();
    return {done, done, done};
}

Result<void> WindowHandle::unminimize() {
    return onUiThread([](QWidget &w) { windowops::unminimize(w); });
}

Result<void> WindowHandle::hide() {
    return onUiThread([](QWidget &w) { w.hide(); });
}

Result<void> WindowHandle::close() {
    return onUiThread([](QWidget &w) { w.close(); });
}

Result<void> WindowHandle::minimize() {
    return onUiThread([](QWidget &w) { w.showMinimized(); });
}

Result<bool> WindowHandle::isVisible() {
    bool visible = false;
    if (auto done = onUiThread([&](QWidget &w) { visible = w.isVisible(); }); !done) return done.error();
    return visible;
}

}  // namespace lumora
