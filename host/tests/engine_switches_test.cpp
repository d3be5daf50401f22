#include "app/EngineSwitches.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace lumora;

// The host's switches join the ones given in the environment (kept as they
// are, e.g. the test runner's --no-sandbox) and are never given twice.
TEST(EngineSwitches, JoinTheGivenFlagsOnce) {
    const QByteArray saved = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    struct Case {
        const char *given;  // nullptr: unset
        const char *expected;
    } cases[] = {
        {nullptr, "--process-per-site"},
        {"", "--process-per-site"},
        {"--no-sandbox --ignore-gpu-blocklist", "--no-sandbox --ignore-gpu-blocklist --process-per-site"},
        {"--process-per-site --no-sandbox", "--process-per-site --no-sandbox"},
    };
    for (const Case &c : cases) {
        if (c.given)
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", c.given);
        else
            qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        addEngineSwitches();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray(c.expected))
            << (c.given ? c.given : "unset");
        addEngineSwitches();  // again: nothing more
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray(c.expected));
    }
    if (wasSet)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", saved);
    else
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
