#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace lumora::log {

// Re-reads the logging configuration file when it changed and installs it
// when it parses; a broken edit keeps the previous one. With a refresh
// interval in force (`every`, then that of each file installed) it looks
// that often. Without one it still looks every `idleCheck`, but installs
// only a file that now asks for refreshing itself: a refresh_rate added
// later is honoured. Stops when destroyed.
class RefreshWatcher {
public:
    RefreshWatcher(std::string path, std::optional<std::chrono::seconds> every,
                   std::chrono::seconds idleCheck = std::chrono::seconds(30));
    ~RefreshWatcher();
    RefreshWatcher(const RefreshWatcher &) = delete;
    RefreshWatcher &operator=(const RefreshWatcher &) = delete;

private:
    struct Impl;
    Impl *impl_;
};

}  // namespace lumora::log
