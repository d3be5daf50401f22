#pragma once

#include <QString>
#include <QThreadPool>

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
    // what has not started and waits for the threads.
    void stop();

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

    void stop() {
        account.stop();
        store.stop();
        files.stop();
    }
};

}  // namespace lumora
