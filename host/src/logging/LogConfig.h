#pragma once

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
//     NAME: {kind: console|file|rolling_file, path: ..., encoder: {pattern: ...},
//            policy: {trigger: {kind: size, limit: 10 mb}, roller: {count: 5}}}
//   root: {level: info, appenders: [NAME, ...]}
//   loggers:
//     TARGET: {level: warn, appenders: [NAME], additive: false}
struct AppenderConfig {
    std::string kind;                        // "console", "file", "rolling_file"
    std::string path;                        // file kinds
    std::string pattern;                     // pattern encoder, already translated to spdlog's syntax
    bool toStderr = false;                   // console
    bool append = true;                      // file
    std::size_t maxSize = 10 * 1024 * 1024;  // rolling_file
    std::size_t maxFiles = 5;                // rolling_file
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
};

// Parses a configuration; on failure returns nothing and says why in *error.
std::optional<Config> parseConfig(const std::string &yaml, std::string *error);

// The built-in configuration used when the file is missing or unusable:
// everything from info upwards to the console.
Config builtinConfig();

// Translates a pattern-encoder pattern ("{d} {l} {t} - {m}{n}") to spdlog's.
std::string translatePattern(const std::string &pattern);

}  // namespace lumora::log
