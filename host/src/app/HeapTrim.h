#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace lumora {

class WindowSet;

// Hands the heap's free pages back to the system a little while after the
// pages change.
//
// The web engine runs its browser side (GPU thread and compositor included)
// in this process on the C library's allocator. Each page change frees
// many megabytes there (with software GL, the textures of the old page's
// tiles among them), but glibc keeps freed memory that is not at the very
// top of an arena resident for reuse: the process grows as the user moves
// between tools and does not shrink, though much of it is free. A trim
// gives those pages back.
//
// The trim runs once `delay` after the first change since the last trim:
// changes that keep coming do not postpone it, and an idle program is never
// woken.
class HeapTrim : public QObject {
    Q_OBJECT
public:
    using Trim = std::function<void()>;

    static constexpr std::chrono::milliseconds Delay{3000};

    explicit HeapTrim(std::chrono::milliseconds delay = Delay, Trim trim = releaseFreeHeapInBackground,
                      QObject *parent = nullptr);

    // Large blocks (128 KiB and up) are mapped by themselves and unmapped when
    // freed. glibc otherwise raises that bound to the largest block freed so
    // far, up to 32 MiB, and from then on serves the engine's big transient
    // buffers from the heap, where their pages stay resident after they are
    // freed. Call first thing in main,
    // before any thread starts.
    static void mapLargeBlocks();
    static constexpr int LargeBlock = 128 * 1024;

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
