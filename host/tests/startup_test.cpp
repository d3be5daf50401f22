// Starts the real host executable and looks at it from outside: its pages over
// the remote-debugging endpoint, its store on disk.

#include "store/Store.h"
#include "test_support.h"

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

namespace {

struct RunningHost {
    QProcess process;
    int debugPort = 0;

    explicit RunningHost(const QString &workDir, const QMap<QString, QString> &extra = {}) {
        debugPort = test::freePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the host needs a real display
        env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QString::number(debugPort));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--no-sandbox --ignore-gpu-blocklist"));
        env.insert(QStringLiteral("LUMORA_ADDIN_PORT"), QString::number(test::freePort()));
        env.insert(QStringLiteral("HOME"), workDir);
        env.insert(QStringLiteral("XDG_DATA_HOME"), workDir + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), workDir + QStringLiteral("/cache"));
        for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workDir);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(LUMORA_HOST_BINARY), {});
    }
    ~RunningHost() {
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The pages the debugging endpoint lists: address -> its debugger socket.
    QMap<QString, QString> pages() {
        QMap<QString, QString> urls;
        const QByteArray list = test::httpGet(QStringLiteral("http://127.0.0.1:%1/json/list").arg(debugPort));
        for (const auto &v : QJsonDocument::fromJson(list).array()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("type")).toString() == QLatin1String("page"))
                urls.insert(o.value(QStringLiteral("url")).toString(),
                            o.value(QStringLiteral("webSocketDebuggerUrl")).toString());
        }
        return urls;
    }
};

// Evaluates an expression in a page over the DevTools protocol.
QString evaluate(const QString &socketUrl, const QString &expression) {
    QWebSocket ws;
    QString result;
    QObject::connect(&ws, &QWebSocket::connected, [&] {
        const QJsonObject msg{{"id", 1},
                              {"method", "Runtime.evaluate"},
                              {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}}}};
        ws.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    });
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString &text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        if (o.value("id").toInt() == 1)
            result = o.value("result").toObject().value("result").toObject().value("value").toString();
    });
    ws.open(QUrl(socketUrl));
    test::waitUntil([&] { return !result.isEmpty(); }, 10000);
    return result;
}

}  // namespace

TEST(Startup, WithoutTheAddinBothWindowsLoadHiddenAndTheStoreIsSelfTested) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_FAIL() << "needs an X display (run under xvfb-run)";
    test::ScopedWorkDir wd;
    const QSet<QString> expected{QStringLiteral("lumora://localhost/4"),
                                 QStringLiteral("lumora://localhost/about")};
    for (int run = 0; run < 2; ++run) {  // the second start finds the store already there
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

        auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName)));
        ASSERT_TRUE(store);
        EXPECT_EQ(store->get("test").value, QByteArray("test-value"));

        host.process.terminate();
        ASSERT_TRUE(host.process.waitForFinished(15000));
        const QByteArray out = host.process.readAll();
        EXPECT_TRUE(out.contains("succeed to config log")) << out.toStdString();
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
        auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName)));
        ASSERT_TRUE(store && store->insert("token", "tok"));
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
