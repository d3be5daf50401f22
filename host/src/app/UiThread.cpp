#include "app/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>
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
    bool abandoned = false;  // the caller gave up waiting before `start` ran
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

bool UiThread::await(std::function<void(std::function<void()> finished)> start, int timeoutMs) {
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
                if (closingLocked() || waiter->abandoned) return;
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
    const auto settled = [&] { return waiter->finished || (h.closing && !waiter->running); };
    if (timeoutMs < 0) {
        h.changed.wait(lock, settled);
    } else if (!h.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), settled)) {
        // Not begun: it never will. Begun: let `start` itself return first.
        waiter->abandoned = true;
        h.changed.wait(lock, [&] { return !waiter->running; });
    }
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
