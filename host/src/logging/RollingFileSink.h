#pragma once

#include "logging/LogConfig.h"

#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <mutex>

namespace lumora::log {

// Log files tell what the user did: every file and folder the logger makes
// is the user's alone (0600 / 0700 on POSIX systems).
// Makes the folders up to `dir` that are missing, each owner-only.
void makeOwnerOnlyFolders(const std::string &dir);
// Creates `path` owner-only if it is missing, and makes it owner-only if it is there.
void makeOwnerOnlyFile(const std::string &path);

// A file appender that rolls over by size: before a line would take the file
// past its limit, the file is handed to the roller and started afresh. The
// fixed-window roller renames it by its pattern ("{}" = the index): the
// newest rolled file gets the base index, older ones move up by one, and no
// more than `count` are kept. The delete roller just removes it.
class RollingFileSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    // Throws spdlog::spdlog_ex when the file cannot be opened.
    explicit RollingFileSink(const AppenderConfig &config);

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override;
    void flush_() override;

private:
    void roll();
    std::string rolledName(std::size_t index) const;

    AppenderConfig config_;
    spdlog::details::file_helper file_;
    std::size_t size_ = 0;
};

}  // namespace lumora::log
