#pragma once

// The host's logging facade: every line has a target, a level and a message.
// Where lines go is decided by the installed configuration (LogConfig).

#include <QByteArray>
#include <QString>

#include <spdlog/logger.h>

#include <memory>
#include <string_view>
#include <type_traits>

template <>
struct fmt::formatter<QString> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QString &s, Ctx &ctx) const {
        const QByteArray utf8 = s.toUtf8();
        return fmt::formatter<std::string_view>::format(
            std::string_view(utf8.constData(), size_t(utf8.size())), ctx);
    }
};

template <>
struct fmt::formatter<QByteArray> : fmt::formatter<std::string_view> {
    template <typename Ctx>
    auto format(const QByteArray &s, Ctx &ctx) const {
        return fmt::formatter<std::string_view>::format(std::string_view(s.constData(), size_t(s.size())),
                                                        ctx);
    }
};

namespace lumora::log {

inline constexpr std::string_view Base = "base";
inline constexpr std::string_view Ipc = "lumora_l::lumora_ipc";
inline constexpr std::string_view Commands = "lumora_l::commands";

// The logger of a target, built from the installed configuration.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

// A line's format, checked at compile time, and where in the source the line
// is written (for the {M}, {f} and {L} of a pattern).
template <typename... A>
struct Line {
    spdlog::format_string_t<A...> format;
    spdlog::source_loc where;

    // The builtins (not std::source_location, which clang 14 lacks with this
    // standard library) are evaluated where the line is written.
    template <typename S>
    consteval Line(const S &text, const char *file = __builtin_FILE(), int line = __builtin_LINE(),
                   const char *function = __builtin_FUNCTION())
        : format(text), where{file, line, function} {}
};

// spdlog checks the level before it formats, so a suppressed line costs no
// message building.
template <typename... A>
void debug(std::string_view target, Line<std::type_identity_t<A>...> line, A &&...args) {
    logger(target)->log(line.where, spdlog::level::debug, line.format, std::forward<A>(args)...);
}
template <typename... A>
void info(std::string_view target, Line<std::type_identity_t<A>...> line, A &&...args) {
    logger(target)->log(line.where, spdlog::level::info, line.format, std::forward<A>(args)...);
}
template <typename... A>
void warn(std::string_view target, Line<std::type_identity_t<A>...> line, A &&...args) {
    logger(target)->log(line.where, spdlog::level::warn, line.format, std::forward<A>(args)...);
}
template <typename... A>
void error(std::string_view target, Line<std::type_identity_t<A>...> line, A &&...args) {
    logger(target)->log(line.where, spdlog::level::err, line.format, std::forward<A>(args)...);
}

// The source module of a line written in `file`: "lumora_l::commands" for
// the command bridge and the store, "lumora_l::lumora_ipc" for the add-in
// link and the account flows, "lumora_l" for the rest.
std::string_view moduleOf(std::string_view file);

// Diagnostic line straight to standard output, outside the logging facility:
// escaped, and its first MaxPrintBytes bytes at most (LogText.h).
void print(std::string_view line);
void print(const QString &line);
inline void print(const char *line) { print(std::string_view(line)); }

}  // namespace lumora::log
