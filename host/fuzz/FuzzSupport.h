#pragma once

// What every fuzz target needs: a Qt application for the event loops the
// host's code uses, and quiet logging.

#include "logging/LogInstall.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace lumora::fuzz {

// Call from LLVMFuzzerInitialize.
inline void setUp(int *argc, char ***argv, bool gui = false) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (gui)
        new QGuiApplication(*argc, *argv);
    else
        new QCoreApplication(*argc, *argv);
    log::Config quiet = log::builtinConfig();
    quiet.root.level = spdlog::level::off;
    log::install(quiet);
}

inline QString text(const uint8_t *data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

}  // namespace lumora::fuzz
