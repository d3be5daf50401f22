#include "app/EngineSwitches.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace lumora;

// The host's switches join the ones given in the environment (kept as they
// are, e.g. the test runner's --no-sandbox) and are never given twice.
TEST(EngineSwitches, JoinTheGivenFlagsOnce) {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray timers = "--disable-background-timer-throttling";
    const QByteArray priority = "--disable-renderer-backgrounding";
    const QByteArray raster = "--disable-gpu-rasterization";
    const QByteArray all = "--process-per-site " + timers + ' ' + priority + ' ' + raster;
    struct Case {
        const char *given;  // nullptr: unset
        QByteArray expected;
    } cases[] = {
        {nullptr, all},
        {"", all},
        {"--no-sandbox --ignore-gpu-blocklist", "--no-sandbox --ignore-gpu-blocklist " + all},
        {"--process-per-site --no-sandbox",
         "--process-per-site --no-sandbox " + timers + ' ' + priority + ' ' + raster},
        {"--disable-renderer-backgrounding", priority + " --process-per-site " + timers + ' ' + raster},
    };
    for (const Case &c : cases) {
        if (c.given)
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.given);
        else
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        addEngineSwitches();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expected) << (c.given ? c.given : "unset");
        addEngineSwitches();  // again: nothing more
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), c.expected);
    }
    if (wasSet)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
