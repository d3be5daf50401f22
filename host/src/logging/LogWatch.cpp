/*
 * Follows the logging configuration file from one background thread, which compares the file's
 * modification time with the last one seen and installs the content after a change. The
 * constructor starts the thread; the destructor sets the stop flag under the mutex they share,
 * wakes the thread and joins it before the shared state is freed.
 */
#include "logging/LogWatch.h"

#include "logging/Log.h"
#include "logging/LogInstall.h"

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace lumora::log {

struct RefreshWatcher::Impl {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    std::thread thread;
};

RefreshWatcher::RefreshWatcher(std::string path, std::optional<std::chrono::seconds> every,
                               std::chrono::seconds idleCheck)
    : impl_(new Impl) {
    impl_->thread = std::thread([this, path = std::move(path), every, idleCheck]() mutable {
        std::error_code ec;
        auto last = std::filesystem::last_write_time(path, ec);
        std::unique_lock lock(impl_->m);
        while (!impl_->cv.wait_for(lock, every.value_or(idleCheck), [this] { return impl_->stop; })) {
            auto now = std::filesystem::last_write_time(path, ec);
            if (ec || now == last) continue;
            // Noted before the file is parsed, so a broken edit is reported once and not at each
            // look.
            last = now;
            std::ifstream in(path);
            std::stringstream ss;
            ss << in.rdbuf();
            auto cfg = parseConfig(ss.str());
            if (!cfg) {
                if (every)
                    warn(Base, "logging configuration {} is unusable ({}); keeping the previous one", path,
                         cfg.error().text);
                continue;
            }
            // Without refreshing in force, only a file that asks for it is taken.
            if (!every && !cfg->refreshRate) continue;
            every = cfg->refreshRate;
            installWithWarnings(*cfg, path);
        }
    });
}

RefreshWatcher::~RefreshWatcher() {
    {
        // The loop holds the mutex except while it waits, so a reload under way is finished before
        // this goes on.
        std::lock_guard lock(impl_->m);
        impl_->stop = true;
    }
    impl_->cv.notify_all();
    impl_->thread.join();
    delete impl_;
}

}  // namespace lumora::log
