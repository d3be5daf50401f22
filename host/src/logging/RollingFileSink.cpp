/*
 * Formats each log line, keeps a running byte count and rolls the file ahead of a line that would
 * not fit. spdlog's base sink holds its mutex around sink_it_ and flush_, so file_ and size_ need
 * no lock here.
 */
#include "logging/RollingFileSink.h"

#include <filesystem>

namespace lumora::log {

namespace fs = std::filesystem;

RollingFileSink::RollingFileSink(const AppenderConfig &config) : config_(config) {
    file_.open(config_.path, false);
    size_ = file_.size();
}

std::string RollingFileSink::rolledName(std::size_t index) const {
    std::string name = config_.rollPattern;
    if (const size_t at = name.find("{}"); at != std::string::npos)
        name.replace(at, 2, std::to_string(index));
    return name;
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg &msg) {
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    // With a limit of 100 and size_ at 90, 10 more bytes fit and 11 roll. An empty file takes a
    // line of any length, since rolling could not make room.
    if (size_ > 0 && size_ + line.size() > config_.maxSize) roll();
    file_.write(line);
    size_ += line.size();
}

void RollingFileSink::flush_() { file_.flush(); }

void RollingFileSink::roll() {
    file_.close();
    std::error_code ec;
    if (config_.roller == AppenderConfig::Roller::Delete || config_.rollCount == 0) {
        fs::remove(config_.path, ec);
    } else {
        const std::size_t base = config_.rollBase, last = base + config_.rollCount - 1;
        fs::remove(rolledName(last), ec);
        // Goes from the oldest down so that no rename overwrites a file still to be moved: with
        // base 1 and count 3, file 3 is removed, 2 becomes 3, then 1 becomes 2.
        for (std::size_t i = last; i > base; --i)
            if (fs::exists(rolledName(i - 1), ec)) fs::rename(rolledName(i - 1), rolledName(i), ec);
        const fs::path newest(rolledName(base));
        if (newest.has_parent_path()) fs::create_directories(newest.parent_path(), ec);
        fs::rename(config_.path, newest, ec);
    }
    // Whatever happened to the old file, lines go on into a fresh one.
    file_.open(config_.path, true);
    size_ = 0;
}

}  // namespace lumora::log
