#pragma once

// What a line may carry: text from outside (a page, the add-in, a service)
// is shown, never obeyed. Control characters and line separators are
// written escaped ("\n", "\x1b", "\u2028"), so one call writes one line,
// and a message is cut at a length a log can carry.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumora::log {

// The longest message a log line carries, in bytes before escaping.
inline constexpr std::size_t MaxMessageBytes = 16 * 1024;
// The longest standard-output line.
inline constexpr std::size_t MaxPrintBytes = 1024;

// `text` escaped, its first `maxBytes` bytes at most (never half a UTF-8
// sequence), followed by " ... (N bytes, cut)" when it was longer.
std::string escapedForLog(std::string_view text, std::size_t maxBytes = MaxMessageBytes);

}  // namespace lumora::log
