#pragma once

// How lines are laid out: spdlog's pattern formatter plus our own flag for
// the source module of a line.

#include <spdlog/formatter.h>

#include <memory>
#include <string>

namespace lumora::log {

// The spdlog flag character translatePattern() writes for {M}.
inline constexpr const char *ModuleFlag = "*";

// A formatter for an (already translated) pattern; the message is escaped
// and cut first (LogText.h).
std::unique_ptr<spdlog::formatter> makeFormatter(const std::string &pattern);

}  // namespace lumora::log
