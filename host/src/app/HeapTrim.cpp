/*
 * Turns bursts of page changes into single heap trims. follow connects each window as the set
 * reports it opened, and its changes reach changed, which starts a one-shot timer. The timeout
 * calls trim_, by default the background variant, which runs releaseFreeHeap on a pool thread.
 */
#include "app/HeapTrim.h"

#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "logging/Log.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace lumora {

namespace {

#if defined(__GLIBC__)
// Resident size of this process in KiB, 0 when unknown.
long residentKiB() {
    std::FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%ld %ld", &size, &resident) == 2;
    std::fclose(f);
    // statm counts pages, not bytes: with 4096-byte pages, 51200 resident pages make 51200 * 4 =
    // 204800 KiB.
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}
#endif

}  // namespace

HeapTrim::HeapTrim(std::chrono::milliseconds delay, Trim trim, QObject *parent)
    : QObject(parent), trim_(std::move(trim)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, [this] { trim_(); });
}

void HeapTrim::follow(const WindowSet &windows) {
    connect(&windows, &WindowSet::opened, this,
            [this](PageWindow *w) { connect(w, &PageWindow::pageChanged, this, &HeapTrim::changed); });
}

void HeapTrim::changed() {
    // Restarting a running timer would postpone the trim. With changes at 0, 1 and 2.9 seconds and
    // a delay of 3, it runs at 3.
    if (!timer_.isActive()) timer_.start();
}

void HeapTrim::mapLargeBlocks() {
#if defined(__GLIBC__)
    // Setting the threshold explicitly also switches off glibc's own adjustment of it.
    mallopt(M_MMAP_THRESHOLD, LargeBlock);
#endif
}

void HeapTrim::releaseFreeHeapInBackground() {
    // A trim holds each arena's lock in turn for a few milliseconds: not on
    // the UI thread, and never two at once.
    static std::atomic_bool running{false};
    // exchange tests and sets in one step, so two simultaneous callers cannot both go on.
    if (running.exchange(true)) return;
    QThreadPool::globalInstance()->start([] {
        releaseFreeHeap();
        running = false;
    });
}

void HeapTrim::releaseFreeHeap() {
#if defined(__GLIBC__)
    QElapsedTimer took;
    took.start();
    const long before = residentKiB();
    malloc_trim(0);
    const long after = residentKiB();
    log::debug(log::Base, "heap trimmed: resident {} -> {} MiB in {} ms", before / 1024, after / 1024,
               took.elapsed());
#endif
}

}  // namespace lumora
