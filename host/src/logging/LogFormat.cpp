/*
 * Builds the formatter a log line passes through on its way to a sink. makeFormatter() nests two
 * layers: the outer one escapes and cuts the message, then hands the line to spdlog's pattern
 * formatter, which expands the flags. The module flag asks moduleOf() for a name based on the
 * folder of the logging source file, so a line without a source location gets the default name.
 */
#include "logging/LogFormat.h"

#include "logging/Log.h"
#include "logging/LogText.h"

#include <spdlog/pattern_formatter.h>

namespace lumora::log {

namespace {

class ModuleFormatter : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg &msg, const std::tm &, spdlog::memory_buf_t &dest) override {
        const std::string_view module = moduleOf(msg.source.filename ? msg.source.filename : "");
        const size_t pad = padinfo_.width_ > module.size() ? padinfo_.width_ - module.size() : 0;
        using Side = spdlog::details::padding_info::pad_side;
        // pad_side names the side the spaces go on. Centred in width 20, the 8 characters of
        // lumora_l leave 12 spaces, 6 on each side; an odd space goes after the name.
        const size_t before = padinfo_.side_ == Side::left     ? pad
                              : padinfo_.side_ == Side::center ? pad / 2
                                                               : 0;
        dest.append(std::string(before, ' '));
        dest.append(module.data(), module.data() + module.size());
        dest.append(std::string(pad - before, ' '));
    }
    // The width need not be copied: spdlog clones the registered flag for each use in a pattern
    // and sets the padding on that clone.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<ModuleFormatter>();
    }
};

// Lays a line out with its message made safe first (LogText.h): every
// appender of every target writes through one of these, so no channel can
// write a raw control character or an endless line.
class SafeFormatter final : public spdlog::formatter {
public:
    explicit SafeFormatter(std::unique_ptr<spdlog::formatter> inner) : inner_(std::move(inner)) {}

    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override {
        const std::string_view payload(msg.payload.data(), msg.payload.size());
        const std::string safe = escapedForLog(payload);
        if (safe.size() == payload.size() && safe == payload) return inner_->format(msg, dest);
        spdlog::details::log_msg copy = msg;
        // The payload is only a view, so `safe` has to live until the inner formatter returns.
        copy.payload = spdlog::string_view_t(safe.data(), safe.size());
        inner_->format(copy, dest);
    }
    std::unique_ptr<spdlog::formatter> clone() const override {
        return std::make_unique<SafeFormatter>(inner_->clone());
    }

private:
    std::unique_ptr<spdlog::formatter> inner_;
};

}  // namespace

std::string_view moduleOf(std::string_view file) {
    // The folder the source file is in.
    const size_t end = file.find_last_of("/\\");
    if (end == std::string_view::npos) return "lumora_l";
    // For "src/bridge/a.cpp" end is 10 and start is 3, which leaves "bridge".
    const size_t start = file.find_last_of("/\\", end == 0 ? 0 : end - 1);
    const std::string_view folder = file.substr(start == std::string_view::npos ? 0 : start + 1,
                                                end - (start == std::string_view::npos ? 0 : start + 1));
    if (folder == "bridge" || folder == "store") return "lumora_l::commands";
    if (folder == "link" || folder == "account") return "lumora_l::lumora_ipc";
    return "lumora_l";
}

std::unique_ptr<spdlog::formatter> makeFormatter(const std::string &pattern) {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag must be registered first, because set_pattern() compiles the pattern with the flags
    // known at that moment.
    formatter->add_flag<ModuleFormatter>(ModuleFlag[0]).set_pattern(pattern);
    return std::make_unique<SafeFormatter>(std::move(formatter));
}

}  // namespace lumora::log
