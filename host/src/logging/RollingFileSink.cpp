/*
 * Writes formatted log lines to one file and rolls it when the next line would pass the size
 * limit. sink_it_() keeps the byte count in size_ and calls roll() before it writes; roll() closes
 * the file, moves or removes it, then opens an empty one and resets the count.
 */
#include "logging/RollingFileSink.h"

#include <filesystem>
#include <vector>

#ifdef __unix__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumora::log {

namespace fs = std::filesystem;

void makeOwnerOnlyFolders(const std::string &dir) {
    if (dir.empty()) return;
    std::error_code ec;
    std::vector<fs::path> missing;
    for (fs::path p = fs::path(dir); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
        missing.push_back(p);
        // A root is its own parent, so the walk has to end here.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (fs::create_directory(*it, ec))
            fs::permissions(*it, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
}

void makeOwnerOnlyFile(const std::string &path) {
#ifdef __unix__
    // Made with its final mode: never readable by others, not even briefly.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#endif
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

RollingFileSink::RollingFileSink(const AppenderConfig &config) : config_(config) {
    makeOwnerOnlyFile(config_.path);
    file_.open(config_.path, false);
    // The file is opened without truncating, so what it already holds counts towards the limit.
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
    // With a limit of 100, a 20-byte line still fits after 80 bytes but rolls the file after 81.
    // An empty file takes a line of any length, since rolling could not make more room.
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
        // Highest index first, so no rename lands on a file still to be moved: with base 1 and
        // count 3, number 3 is removed, 2 becomes 3, 1 becomes 2, and the live file then becomes
        // 1.
        for (std::size_t i = last; i > base; --i)
            if (fs::exists(rolledName(i - 1), ec)) fs::rename(rolledName(i - 1), rolledName(i), ec);
        const fs::path newest(rolledName(base));
        if (newest.has_parent_path()) makeOwnerOnlyFolders(newest.parent_path().string());
        fs::rename(config_.path, newest, ec);
        fs::permissions(newest, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                        ec);
    }
    // Whatever happened to the old file, lines go on into a fresh one.
    makeOwnerOnlyFile(config_.path);
    file_.open(config_.path, true);
    size_ = 0;
}

}  // namespace lumora::log
