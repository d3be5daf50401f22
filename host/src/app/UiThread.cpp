#include "app/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace lumora {

namespace {

// One lock for the shut-down flag and every waiter: shutDown() wakes them all.
struct Hops {
    std::mutex mutex;
    std::condition_variable changed;
    bool closing = false;
};

Hops &hops() {
    static Hops h;
    return h;
}

// The state of one awaited piece of work.
struct Waiter {
    bool running = false;  // `start` is executing on the UI thread
    bool finished = false;
};

bool closingLocked() { return hops().closing || QCoreApplication::closingDown(); }

}  // namespace

bool UiThread::isCurrent() {
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool UiThread::isShuttingDown() {
    std::lock_guard lock(hops().mutex);
    return closingLocked();
}

bool UiThread::post(std::function<void()> fn) {
    std::lock_guard lock(hops().mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || closingLocked()) return false;
    return QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            if (!isShuttingDown()) fn();
        },
        Qt::QueuedConnection);
}

bool UiThread::call(const std::function<void()> &fn) {
    if (isCurrent()) {
        if (isShuttingDown()) return false;
        fn();
        return true;
    }
    return await([&fn](std::function<void()> finished) {
        fn();
        finished();
    });
}

bool UiThread::await(std::function<void(std::function<void()> finished)> start) {
    if (isCurrent()) return false;
    Hops &h = hops();
    auto waiter = std::make_shared<Waiter>();
    std::unique_lock lock(h.mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || closingLocked()) return false;
    auto finished = [waiter] {
        std::lock_guard done(hops().mutex);
        waiter->finished = true;
        hops().changed.notify_all();
    };
    const bool queued = QMetaObject::invokeMethod(
        app,
        [waiter, start = std::move(start), finished] {
            {
                std::lock_guard check(hops().mutex);
                if (closingLocked()) return;
                waiter->running = true;
            }
            start(finished);
            std::lock_guard ran(hops().mutex);
            waiter->running = false;
            hops().changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;
    // While `start` runs it may use what the caller handed it, so the caller
    // is only released at shut-down when `start` is not running.
    h.changed.wait(lock, [&] { return waiter->finished || (h.closing && !waiter->running); });
    return waiter->finished;
}

void UiThread::shutDown() {
    std::lock_guard lock(hops().mutex);
    hops().closing = true;
    hops().changed.notify_all();
}

void UiThread::reopen() {
    std::lock_guard lock(hops().mutex);
    hops().closing = false;
}

}  // namespace lumora
