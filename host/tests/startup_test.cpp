// Starts the real host executable and looks at it from outside: its pages over
// the remote-debugging endpoint, its store on disk.

#include "host_process.h"
#include "store/Store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace lumora;

using test::evaluate;
using test::RunningHost;

TEST(Startup, WithoutTheAddinBothWindowsLoadHiddenAndTheStoreIsSelfTested) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_FAIL() << "needs an X display (run under xvfb-run)";
    test::ScopedWorkDir wd;
    const QSet<QString> expected{QStringLiteral("lumora://localhost/4"),
                                 QStringLiteral("lumora://localhost/about")};
    for (int run = 0; run < 2; ++run) {  // the second start finds the store already there
        // The first start has no logging configuration, the second one that
        // logs to the console: only an applied file is "succeed to config log".
        if (run == 1) {
            QFile config(wd.file("log4rs.yaml"));
            ASSERT_TRUE(config.open(QIODevice::WriteOnly));
            config.write("appenders:\n  c: {kind: console}\nroot: {level: info, appenders: [c]}\n");
        }
        RunningHost host(wd.path());
        ASSERT_TRUE(host.process.waitForStarted(10000));
        QMap<QString, QString> seen;
        const bool loaded = test::waitUntil(
            [&] {
                if (host.process.state() != QProcess::Running) return true;
                seen = host.pages();
                return QSet<QString>(seen.keyBegin(), seen.keyEnd()) == expected;
            },
            60000);
        ASSERT_EQ(host.process.state(), QProcess::Running) << host.process.readAll().toStdString();
        ASSERT_TRUE(loaded) << "pages seen: " << QStringList(seen.keys()).join(", ").toStdString();

        // Each page rendered the front end, and the windows are still hidden.
        for (const QString &url : expected) {
            QString state;
            test::waitUntil(
                [&] {
                    state = evaluate(seen.value(url),
                                     "(document.getElementById('root')?.childElementCount ?? 0) > 0 ? "
                                     "document.visibilityState : 'empty'");
                    return state != QLatin1String("empty");
                },
                30000);
            EXPECT_EQ(state, QStringLiteral("hidden")) << url.toStdString();
        }

        // The pages' cache folder ("Clear cache" removes it) holds nothing of
        // the program's own: the engine's cache lies in the private folder.
        EXPECT_EQ(
            QDir(wd.file("cache/LUMORA")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral(".lumora-cache")});
        EXPECT_TRUE(QFileInfo(wd.file("lumora_private/engine-cache")).isDir());

        auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName))).value();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->read("test").value(), QByteArray("test-value"));

        host.process.terminate();
        ASSERT_TRUE(host.process.waitForFinished(15000));
        const QByteArray out = host.process.readAll();
        EXPECT_EQ(out.contains("succeed to config log"), run == 1) << out.toStdString();
        EXPECT_EQ(out.contains("logging configuration log4rs.yaml is missing"), run == 0)
            << out.toStdString();
        EXPECT_FALSE(out.contains("failed to")) << out.toStdString();
    }
}

// Terminated (a session ending) while the add-in's login-status check waits
// on a silent account service and a burst of add-in messages is queued
// behind it: the host shuts down in order and exits normally.
TEST(Startup, TerminatedDuringASlowTokenCheckAndALinkBurstExitsInOrder) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_FAIL() << "needs an X display (run under xvfb-run)";
    test::ScopedWorkDir wd;
    {
        auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName))).value();
        ASSERT_TRUE(store && store->write("token", "tok"));
    }
    QTcpServer silent;  // takes the token check and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    int checks = 0;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (silent.nextPendingConnection()) ++checks;
    });
    QWebSocketServer addin(QStringLiteral("addin"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(addin.listen(QHostAddress::LocalHost, 0));
    QWebSocket *toHost = nullptr;
    QObject::connect(&addin, &QWebSocketServer::newConnection,
                     [&] { toHost = addin.nextPendingConnection(); });

    RunningHost host(wd.path(), {{"LUMORA_ACCOUNT_BASE",
                                  QStringLiteral("http://127.0.0.1:%1/account").arg(silent.serverPort())},
                                 {"LUMORA_ADDIN_PORT", QString::number(addin.serverPort())}});
    ASSERT_TRUE(host.process.waitForStarted(10000));
    ASSERT_TRUE(test::waitUntil([&] { return toHost != nullptr; }, 60000))
        << host.process.readAll().toStdString();
    toHost->sendTextMessage("3");
    ASSERT_TRUE(test::waitUntil([&] { return checks == 1; }, 20000));
    const char *kinds[] = {"0", "01", "02", "1", "4", "5zh",  "6tools", "7", "8",
                           "9", "a",  "w",  "s", "U", "Twps", "k1",     "x", ""};
    for (int i = 0; i < 10000; ++i) toHost->sendTextMessage(QString::fromLatin1(kinds[i % std::size(kinds)]));
    test::waitUntil([&] { return toHost->bytesToWrite() == 0; }, 10000);

    host.process.terminate();
    ASSERT_TRUE(host.process.waitForFinished(20000));
    const QByteArray out = host.process.readAll();
    EXPECT_EQ(host.process.exitStatus(), QProcess::NormalExit) << out.right(3000).toStdString();
    EXPECT_EQ(host.process.exitCode(), 0);
    EXPECT_TRUE(out.contains("Shutting down")) << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains("still running")) << out.right(3000).toStdString();
}
