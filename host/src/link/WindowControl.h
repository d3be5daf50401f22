#pragma once

#include "core/Result.h"

namespace lumora {

// What the link handler may do to a window. Each call answers a Result (the
// window may be gone); the handler logs a failure and goes on.
class WindowControl {
public:
    // What reveal() got done; a step that failed does not stop the next.
    struct Revealed {
        bool shown = false;
        bool unminimized = false;
        bool focused = false;
    };

    virtual ~WindowControl() = default;
    // Shows, un-minimises and focuses the window, in that order.
    virtual Revealed reveal() = 0;
    virtual Result<void> unminimize() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> close() = 0;  // a close request: the page may turn it into hide
    virtual Result<void> minimize() = 0;
    virtual Result<bool> isVisible() = 0;
};

}  // namespace lumora
