// The logging configuration parser and the pattern translation: any YAML
// text. A configuration that parses also gets its line formats built and
// used (nothing is installed: no file is opened).

#include "FuzzSupport.h"
#include "logging/LogConfig.h"
#include "logging/LogFormat.h"

#include <spdlog/details/log_msg.h>

using namespace lumora;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string yaml(reinterpret_cast<const char *>(data), size);
    const auto config = log::parseConfig(yaml);
    // The raw text as a pattern, too.
    const std::string patterns[] = {log::translatePattern(yaml)};
    const spdlog::details::log_msg msg(spdlog::source_loc{"host/src/link/LinkHandler.cpp", 42, "handle"},
                                       "lumora_l::lumora_ipc", spdlog::level::info, "Received text: 0");
    auto format = [&](const std::string &pattern) {
        spdlog::memory_buf_t out;
        log::makeFormatter(pattern)->format(msg, out);
    };
    for (const std::string &p : patterns) format(p);
    if (config)
        for (const auto &[name, appender] : config->appenders) format(appender.pattern);
    return 0;
}
