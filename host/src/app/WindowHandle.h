#pragma once

#include "link/WindowControl.h"

#include <QPointer>

#include <functional>

namespace lumora {

class PageWindow;

// WindowControl for a real window, usable from any thread: the operation is
// carried out on the UI thread and the caller waits for it.
class WindowHandle : public WindowControl {
public:
    explicit WindowHandle(PageWindow *window);

    bool show() override;
    bool unminimize() override;
    bool focus() override;
    bool hide() override;
    bool close() override;
    bool minimize() override;
    std::optional<bool> isVisible() override;

private:
    bool onUiThread(const std::function<void(PageWindow &)> &op);
    QPointer<PageWindow> window_;
};

}  // namespace lumora
