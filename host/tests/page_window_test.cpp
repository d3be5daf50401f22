// A window's page, as the user would meet it: what happens when its renderer
// process dies, where its console output goes, and how a show waits for it.

#include "app/PageWindow.h"
#include "app/WindowHandle.h"
#include "app/WindowSet.h"
#include "logging/Log.h"
#include "logging/LogInstall.h"
#include "test_support.h"

#include <QEvent>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Every line from the test on goes to a file as "level target message".
struct LogToFile {
    ScopedWorkDir wd;
    LogToFile() {
        log::Config c = log::builtinConfig();
        log::AppenderConfig f;
        f.kind = "file";
        f.path = wd.file("host.log").toStdString();
        f.pattern = log::translatePattern("{l} {t} {m}{n}");
        c.appenders["file"] = f;
        c.root.appenders = {"file"};
        c.root.level = spdlog::level::debug;
        log::install(c);
    }
    ~LogToFile() { restoreLogging(); }
    QString text() const { return QString::fromUtf8(readFile(wd.file("host.log"))); }
};

// The windows go before the profile they use, however the test ends.
struct Windows {
    QWebEngineProfile profile;
    WindowSet set{&profile};
    ~Windows() { set.destroyAll(); }
};

int loadsOf(const FakeHttpServer &site, const QByteArray &target) {
    return int(std::count_if(site.received.begin(), site.received.end(),
                             [&](const HttpExchange &e) { return e.target == target; }));
}

void allowWebEngine() {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
}

}  // namespace

TEST(PageWindow, AKilledRendererIsReloadedOnItsAddressAndLogged) {
    allowWebEngine();
    LogToFile logged;
    FakeHttpServer site;
    site.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, "<html><body><script>document.title = 'up'</script></body></html>",
                                      0, "text/html"};
    };
    Windows windows;
    PageWindow *w = windows.set.open("main", QUrl(site.base() + "/about?from=test"));
    ASSERT_TRUE(waitUntil([&] { return w->title() == QLatin1String("up"); }, 30000));
    EXPECT_TRUE(w->windowIcon().availableSizes().contains(QSize(32, 32)));  // the application icon
    const qint64 renderer = w->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(loadsOf(site, "/about?from=test"), 1);

    ::kill(pid_t(renderer), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return loadsOf(site, "/about?from=test") == 2; }, 30000))
        << logged.text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return w->page()->renderProcessPid() > 0; }, 30000));
    EXPECT_NE(w->page()->renderProcessPid(), renderer);
    const QString text = logged.text();
    EXPECT_TRUE(
        text.contains(QRegularExpression("warning base window main: the page's renderer .*; reloading")))
        << text.toStdString();
}

// console.* of a page becomes host log lines of the target
// "lumora_l::commands" in the scope "page", never above info, with the query
// strings (which may carry tokens) cut off every address.
TEST(PageWindow, ConsoleOutputGoesToTheHostLogWithoutQueryStrings) {
    allowWebEngine();
    LogToFile logged;
    FakeHttpServer site;
    site.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"(<html><body><script>
console.log('fetched https://svc.example/a/b?token=SECRET-Q1#x');
console.error('it broke');
document.title = 'up';
</script></body></html>)",
                                      0, "text/html"};
    };
    secret("SECRET-Q1");
    secret("SECRET-Q2");
    Windows windows;
    windows.set.open("secondary", QUrl(site.base() + "/help?session=SECRET-Q2"));
    ASSERT_TRUE(waitUntil([&] { return logged.text().contains("it broke"); }, 30000));
    const QString text = logged.text();
    EXPECT_TRUE(text.contains(
        QStringLiteral(
            "debug lumora_l::commands [page] secondary: fetched https://svc.example/a/b (%1/help:2)\n")
            .arg(site.base())))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("info lumora_l::commands [page] secondary: it broke (%1/help:3)\n").arg(site.base())))
        << text.toStdString();
    EXPECT_FALSE(text.contains("SECRET")) << text.toStdString();
}

// The add-in's show of a hidden window whose page intercepts shows: held until
// the page has laid the window out, so the window is first shown at the
// page's size; a page that does not answer is shown after a short wait, and
// an answer after a hide shows nothing.
TEST(PageWindow, AHeldShowGoesAheadAtThePagesSizeOnceThePageAnswers) {
    allowWebEngine();
    LogToFile logged;
    Windows windows;
    PageWindow *w = windows.set.open("main", QUrl(QStringLiteral("about:blank")));
    int asked = 0;
    QObject::connect(w, &PageWindow::showRequested, [&asked] { ++asked; });
    // The size the window has when it is shown, each time.
    struct ShownAt : QObject {
        std::vector<QSize> sizes;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Show) sizes.push_back(static_cast<QWidget *>(o)->size());
            return false;
        }
    } shownAt;
    w->installEventFilter(&shownAt);
    w->setLogicalSize(365.63, 485.63);

    // Without interception: shown at once.
    w->requestShow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(asked, 0);
    w->hide();

    w->setInterceptShow(true);
    // From the link handler's thread, as the add-in's show comes.
    WindowHandle handle(w);
    std::atomic_bool done{false};
    std::thread link([&] {
        EXPECT_TRUE(handle.reveal().shown);
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done.load(); }));
    link.join();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->showHeld());
    w->requestShow();  // a second show while held asks the page once
    EXPECT_EQ(asked, 1);
    w->setLogicalSize(453, 706);  // the page lays the window out, then answers
    w->readyToShow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->showHeld());
    ASSERT_EQ(shownAt.sizes.size(), 2u);
    EXPECT_EQ(shownAt.sizes.back(), QSize(453, 706));

    // Shown already: no hold, no question.
    w->requestShow();
    EXPECT_EQ(asked, 1);

    // Hidden while held: the late answer shows nothing.
    w->hide();
    w->requestShow();
    EXPECT_EQ(asked, 2);
    w->hide();
    EXPECT_FALSE(w->showHeld());
    w->readyToShow();
    EXPECT_FALSE(w->isVisible());

    // A page that never answers: shown after the wait, and logged.
    w->requestShow();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(waitUntil([&] { return w->isVisible(); }));
    EXPECT_TRUE(logged.text().contains("window main: the page did not lay the window out within"))
        << logged.text().toStdString();
    w->hide();

    // Interception turned off while held: shown then.
    w->requestShow();
    EXPECT_FALSE(w->isVisible());
    w->setInterceptShow(false);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(shownAt.sizes.size(), 4u);
}
