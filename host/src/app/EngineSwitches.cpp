/*
 * Merges the host's switches into the environment variable Qt WebEngine takes its Chromium flags
 * from.
 */
#include "app/EngineSwitches.h"

#include <QByteArray>
#include <QList>

namespace lumora {

void addEngineSwitches() {
    static const char *const switches[] = {"--process-per-site", "--disable-background-timer-throttling",
                                           "--disable-renderer-backgrounding", "--disable-gpu-rasterization"};
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QList<QByteArray> given = flags.simplified().split(' ');
    for (const char *s : switches) {
        // Compares whole words, so a switch already given is not repeated; the flags found there
        // stay, ahead of the added ones.
        if (given.contains(QByteArray(s))) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += s;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace lumora
