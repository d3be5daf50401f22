#pragma once

#include <functional>

namespace lumora {

// The one way onto the UI thread (the thread that runs the event loop). Every
// hop checks for shut-down: once shutDown() has run, nothing more is queued,
// queued work is dropped, and threads waiting for the UI thread are released.
class UiThread {
public:
    static bool isCurrent();

    // Queues `fn` for the UI thread and returns at once. False, and `fn`
    // dropped, when the application is ending.
    static bool post(std::function<void()> fn);

    // Runs `fn` on the UI thread and waits for it (at once when already
    // there). False when it did not run because the application is ending.
    static bool call(const std::function<void()> &fn);

    // Starts asynchronous work on the UI thread and waits, off that thread,
    // until the work calls `finished`. The wait runs no event loop of its
    // own. False when the application ended first, or when called on the UI
    // thread itself (which must never wait on itself). With `timeoutMs` >= 0
    // the wait gives up after that long (false); `start` must then own what
    // it uses (capture by value), since it may still run or finish later.
    static bool await(std::function<void(std::function<void()> finished)> start, int timeoutMs = -1);

    // Shut-down has begun: see above. Called by main once the event loop has
    // returned, before the workers are joined.
    static void shutDown();
    static bool isShuttingDown();

private:
    // Hops work again after a shutDown(): the shut-down tests run several
    // shut-downs in one process. Reached through UiThreadTestAccess, which
    // only the tests define.
    friend struct UiThreadTestAccess;
    static void reopen();
};

}  // namespace lumora
