#pragma once

// Putting a logging configuration in force for the whole process.

#include "logging/LogConfig.h"

#include <chrono>
#include <optional>
#include <string>

namespace lumora::log {

// Installs a configuration as the process-wide one. Loggers already handed
// out are rebuilt in place. An appender that cannot be opened is left out
// with a warning; when none can be, the console takes over (false).
bool install(const Config &config);

// Installs a configuration read from `path`, then writes a warning for
// each part of it that fell back (Config::fallbacks).
bool installWithWarnings(const Config &config, const std::string &path);

// Loads the file and installs it. Falls back to the built-in configuration
// with a warning naming the file when it is missing or cannot be used.
// Returns true when the file itself is in force (parts of it that the host
// cannot honour fall back per appender, with a warning each).
bool configureFromFile(const std::string &path);

// Writes out every line logged so far. Lines at warn and above are written
// at once; info and below are batched and flushed half a second after the
// first line of a batch, here, and when the process ends normally.
void flush();

// The refresh interval of the installed configuration, if it asked for one.
std::optional<std::chrono::seconds> installedRefreshRate();

}  // namespace lumora::log
