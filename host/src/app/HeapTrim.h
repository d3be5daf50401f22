#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lumora {

// Hands the heap's free pages back to the system a little while after the
// pages change.
//
// The web engine runs its browser side (GPU thread and compositor included)
// in this process on the C library's allocator. Each page change frees
// many megabytes there (textures of the old page, decoded images, buffers of
// the finished loads), but glibc keeps freed memory that is not at the very
// top of an arena resident for reuse: the process grows with every tool the
// user opens and never shrinks, though most of it is free. A trim gives
// those pages back.
//
// The trim runs once `delay` after the first change since the last trim:
// changes that keep coming do not postpone it, and an idle program is never
// woken.
class WindowSet;

class HeapTrim : public QObject {
    Q_OBJECT
public:
    using Trim = std::function<void()>;

    static constexpr std::chrono::milliseconds Delay{3000};

    explicit HeapTrim(std::chrono::milliseconds delay = Delay, Trim trim = releaseFreeHeapInBackground,
                      QObject *parent = nullptr);

    // Returns the allocator's free pages to the system (glibc: malloc_trim);
    // does nothing where the allocator returns them by itself.
    static void releaseFreeHeap();
    // The same on a pool thread; skipped while the last one still runs.
    static void releaseFreeHeapInBackground();

    // Every window of the set, those opened later included, counts as a
    // change when its page changes (see PageWindow::pageChanged).
    void follow(const WindowSet &windows);

    bool pending() const { return timer_.isActive(); }

public Q_SLOTS:
    // A page loaded, moved to another route, or its window was hidden.
    void changed();

private:
    QTimer timer_;
    Trim trim_;
};

}  // namespace lumora
