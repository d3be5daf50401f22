#pragma once

#include <chrono>
#include <string>

namespace lumora::log {

// Re-reads the logging configuration file every `every` and installs it
// when it changed and parses; a broken edit keeps the previous one. Stops
// when destroyed.
class RefreshWatcher {
public:
    RefreshWatcher(std::string path, std::chrono::seconds every);
    ~RefreshWatcher();
    RefreshWatcher(const RefreshWatcher &) = delete;
    RefreshWatcher &operator=(const RefreshWatcher &) = delete;

private:
    struct Impl;
    Impl *impl_;
};

}  // namespace lumora::log
