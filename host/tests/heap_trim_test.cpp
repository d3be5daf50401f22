// When the host hands its freed heap back to the system: a while after the
// pages change, once per burst of changes, never while nothing changes, and
// not put off for ever by changes that keep coming.

#include "app/HeapTrim.h"
#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHideEvent>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;
using namespace std::chrono_literals;

namespace {

// Runs the event loop for `ms`, calling `each` (when given) every `everyMs`.
void pump(int ms, const std::function<void()> &each = {}, int everyMs = 0) {
    QElapsedTimer t, tick;
    t.start();
    tick.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (each && tick.elapsed() >= everyMs) {
            each();
            tick.restart();
        }
    }
}

}  // namespace

TEST(HeapTrim, OneTrimPerBurstOfChangesAndNoneWithoutAChange) {
    int trims = 0;
    HeapTrim trim(50ms, [&] { ++trims; });

    pump(200);
    EXPECT_EQ(trims, 0) << "trimmed with nothing changed";

    for (int i = 0; i < 5; ++i) trim.changed();
    ASSERT_TRUE(waitUntil([&] { return trims > 0; }, 5000));
    pump(200);
    EXPECT_EQ(trims, 1) << "a burst of changes is one trim";
    EXPECT_FALSE(trim.pending());

    trim.changed();
    EXPECT_TRUE(trim.pending());
    ASSERT_TRUE(waitUntil([&] { return trims == 2; }, 5000)) << "a change after a trim is trimmed again";
}

// A user moving from tool to tool faster than the delay still gets trims: the
// wait runs from the first change, later ones do not restart it.
TEST(HeapTrim, ChangesThatKeepComingDoNotPutTheTrimOff) {
    int trims = 0;
    HeapTrim trim(100ms, [&] { ++trims; });
    pump(
        1000, [&] { trim.changed(); }, 20);
    EXPECT_GE(trims, 2);
}

// The windows of a set report their page changes: a load, a move to another
// route inside the page (history API, as the front end's router does), a
// hidden window; windows opened after follow() included.
TEST(HeapTrim, FollowsEveryPageChangeOfTheWindowSet) {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    FakeHttpServer site;
    site.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, "<html><body><script>document.title = 'up'</script></body></html>",
                                      0, "text/html"};
    };
    QWebEngineProfile profile;
    WindowSet windows(&profile);
    int trims = 0;
    HeapTrim trim(10ms, [&] { ++trims; });
    trim.follow(windows);

    PageWindow *w = windows.open("main", QUrl(site.base() + "/start"));
    ASSERT_TRUE(waitUntil([&] { return w->title() == QLatin1String("up") && trims > 0; }, 30000))
        << "a finished load is a change";

    const auto afterChange = [&](const char *what, const std::function<void()> &change) {
        ASSERT_TRUE(waitUntil([&] { return !trim.pending(); }, 5000));
        const int before = trims;
        change();
        EXPECT_TRUE(waitUntil([&] { return trims > before; }, 30000)) << what;
    };
    afterChange("a move to another route",
                [&] { w->page()->runJavaScript(QStringLiteral("history.pushState({}, '', '/elsewhere')")); });
    EXPECT_EQ(w->url().path(), QStringLiteral("/elsewhere"));
    // (Tests run without a window system: the hide event comes by hand.)
    afterChange("a hidden window", [&] {
        QHideEvent hidden;
        QCoreApplication::sendEvent(w, &hidden);
    });

    windows.destroyAll();
}
