#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QThreadPool>

#include <algorithm>

#include <atomic>
#include <functional>
#include <stop_token>

namespace lumora {

// A named pool of threads for one kind of blocking page work. Each kind has
// its own pool, so a slow account service holds up account work only, never
// a store read or a file operation.
class Executor {
public:
    Executor(const QString &name, int threads);
    ~Executor();
    Executor(const Executor &) = delete;
    Executor &operator=(const Executor &) = delete;

    // Queues `work`, which is handed a token that is stopped at shut-down.
    // False (and `work` dropped) once stop() has begun.
    bool run(std::function<void(std::stop_token)> work);

    // Asks running work to give up (requests in flight are aborted), drops
    // what has not started and waits for the threads, at most `waitMs`
    // (negative: without bound). False when work is still running then (a
    // read stuck on a hung mount): the caller must not destroy what that
    // work uses, and ends the process without destructors instead.
    bool stop(int waitMs = -1);

private:
    QThreadPool pool_;
    std::stop_source stop_;
    std::atomic_bool stopped_{false};
};

// The executors of the page commands.
struct Workers {
    Executor account{QStringLiteral("account"), 4};  // token checks, sign-ins, saved passwords
    Executor store{QStringLiteral("store"), 2};      // plain store reads and removals
    Executor files{QStringLiteral("files"), 2};      // fs.*
    Executor writes{QStringLiteral("writes"), 1};    // durable store writes, one at a time, in order

    // Stops all four within `waitMs` in total; false when some work is
    // still running then.
    bool stop(int waitMs = -1) {
        QDeadlineTimer deadline =
            waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs);
        const auto left = [&] {
            return waitMs < 0 ? -1 : int(std::max<qint64>(0, deadline.remainingTime()));
        };
        const bool a = account.stop(left());
        const bool s = store.stop(left());
        const bool f = files.stop(left());
        const bool w = writes.stop(left());
        return a && s && f && w;
    }
};

}  // namespace lumora
