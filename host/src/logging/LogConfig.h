#pragma once

#include "core/Result.h"

#include <spdlog/common.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumora::log {

// Logging configuration in the YAML schema the installation ships:
//
//   refresh_rate: 30 seconds          # optional
//   appenders:
//     NAME:
//       kind: console | file | rolling_file
//       path: ...                                   # file kinds
//       encoder: {pattern: "{d} {l} {M}:{L} {t} - {m}{n}"}
//       filters: [{kind: threshold, level: warn}]   # optional
//       policy:                                     # rolling_file
//         trigger: {kind: size, limit: 10 mb}
//         roller: {kind: fixed_window, pattern: "log/x.{}.log", base: 0, count: 5}
//                 # or {kind: delete}
//   root: {level: info, appenders: [NAME, ...]}
//   loggers:
//     TARGET: {level: warn, appenders: [NAME], additive: false}
//
// A part the host cannot honour falls back for its appender alone, and the
// rest applies: another appender kind writes to the console, another
// encoder kind uses the default pattern, another filter kind is left out,
// another trigger kind rolls by size (10 MB), another roller kind keeps
// numbered files beside the log, a compressed roller pattern keeps them
// uncompressed. Each fallback is named in Config::fallbacks. A document
// that does not parse, an unknown level, size or duration, or a reference
// to an appender that is not declared makes the whole file unusable.
struct AppenderConfig {
    enum class Roller { FixedWindow, Delete };

    std::string kind;                                    // "console", "file", "rolling_file"
    std::string path;                                    // file kinds
    std::string pattern;                                 // already translated to spdlog's syntax
    bool toStderr = false;                               // console
    bool append = true;                                  // file
    std::optional<spdlog::level::level_enum> threshold;  // lines below it stay out
    // rolling_file: when the file would grow past maxSize it is rolled over.
    std::size_t maxSize = 10 * 1024 * 1024;
    Roller roller = Roller::FixedWindow;
    std::string rollPattern;  // fixed_window: "{}" stands for the index
    std::size_t rollBase = 0;
    std::size_t rollCount = 5;
};

struct LoggerConfig {
    std::optional<spdlog::level::level_enum> level;
    std::vector<std::string> appenders;
    bool additive = true;
};

struct Config {
    std::map<std::string, AppenderConfig> appenders;
    LoggerConfig root;
    std::map<std::string, LoggerConfig> loggers;
    std::optional<std::chrono::seconds> refreshRate;
    std::vector<std::string> fallbacks;  // what fell back, one text per part
};

// Parses a configuration; an error saying what is wrong with it otherwise.
Result<Config> parseConfig(const std::string &yaml);

// The built-in configuration used when the file is missing or unusable:
// everything from info upwards to the console.
Config builtinConfig();

// Translates a pattern-encoder pattern ("{d} {l} {t} - {m}{n}") to spdlog's.
std::string translatePattern(const std::string &pattern);

}  // namespace lumora::log
