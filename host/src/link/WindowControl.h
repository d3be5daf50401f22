#pragma once

#include <optional>

namespace lumora {

// What the link handler may do to a window. Each call reports whether it
// worked; the handler logs a failure and goes on.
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
    virtual bool unminimize() = 0;
    virtual bool hide() = 0;
    virtual bool close() = 0;  // a close request: the page may turn it into hide
    virtual bool minimize() = 0;
    virtual std::optional<bool> isVisible() = 0;
};

}  // namespace lumora
