#pragma once

#include "link/WindowControl.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lumora {

// Window operations that more than one caller needs, on the UI thread.
namespace windowops {
// Brings the window to the user: shows it, un-minimises it and gives it the
// focus. The add-in's show command and the page's window.reveal both use it.
void reveal(QWidget &window);
// Takes the window out of the minimised state (nothing when it is not).
void unminimize(QWidget &window);
}  // namespace windowops

// WindowControl for a real window, usable from any thread: each operation is
// carried out on the UI thread in one hop and the caller waits for it. Fails
// once the window is gone or the application is shutting down.
class WindowHandle : public WindowControl {
public:
    explicit WindowHandle(QWidget *window);

    Revealed reveal() override;
    Result<void> unminimize() override;
    Result<void> hide() override;
    Result<void> close() override;
    Result<void> minimize() override;
    Result<bool> isVisible() override;

private:
    Result<void> onUiThread(const std::function<void(QWidget &)> &op);
    QPointer<QWidget> window_;
};

}  // namespace lumora
