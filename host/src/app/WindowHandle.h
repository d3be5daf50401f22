#pragma once

#include "link/WindowControl.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace lumora {

// WindowControl for a real window, usable from any thread: the operation is
// carried out on the UI thread and the caller waits for it. Fails once the
// window is gone or the application is shutting down.
class WindowHandle : public WindowControl {
public:
    explicit WindowHandle(QWidget *window);

    bool show() override;
    bool unminimize() override;
    bool focus() override;
    bool hide() override;
    bool close() override;
    bool minimize() override;
    std::optional<bool> isVisible() override;

private:
    bool onUiThread(const std::function<void(QWidget &)> &op);
    QPointer<QWidget> window_;
};

}  // namespace lumora
