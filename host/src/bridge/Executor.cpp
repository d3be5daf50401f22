#include "bridge/Executor.h"

namespace lumora {

Executor::Executor(const QString &name, int threads) {
    pool_.setObjectName(name);
    pool_.setMaxThreadCount(threads);
}

Executor::~Executor() {
    // Work still running after a bounded stop() uses this pool: wait for it.
    stop();
}

bool Executor::run(std::function<void(std::stop_token)> work) {
    if (stopped_) return false;
    pool_.start([this, work = std::move(work)] {
        if (stop_.stop_requested()) return;
        work(stop_.get_token());
    });
    return true;
}

bool Executor::stop(int waitMs) {
    stopped_ = true;
    stop_.request_stop();
    pool_.clear();
    return pool_.waitForDone(waitMs);
}

}  // namespace lumora
