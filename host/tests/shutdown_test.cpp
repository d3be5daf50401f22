// Quitting while background work is in full swing: a token check waiting on
// a silent account service, in the link handler and in a page command, and a
// burst of add-in messages queued behind it. Shut-down must end all of it,
// promptly and without touching anything already destroyed (the sanitizer
// build runs this too).

#include "app/UiThread.h"
#include "app/WindowHandle.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "fakes.h"
#include "link/LinkClient.h"
#include "link/LinkHandler.h"
#include "store/Store.h"
#include "test_support.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QWidget>

#include <atomic>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// An account service that takes every request and never answers. It runs on
// a thread of its own, since the test's UI thread is busy shutting down, and
// counts the connections the host gives up.
class SilentService {
public:
    SilentService() {
        thread_ = QThread::create([this] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            QObject::connect(&server, &QTcpServer::newConnection, [&] {
                while (QTcpSocket *s = server.nextPendingConnection()) {
                    ++accepted;
                    QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
                    QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
                        ++closed;
                        s->deleteLater();
                    });
                }
            });
            QEventLoop loop;
            loop_ = &loop;
            port_ = server.serverPort();
            loop.exec();
        });
        thread_->start();
        while (!port_) QThread::msleep(5);
    }
    ~SilentService() {
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        thread_->wait();
        delete thread_;
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_.load()); }

    std::atomic_int accepted{0}, closed{0};

private:
    QThread *thread_;
    QEventLoop *loop_ = nullptr;
    std::atomic<quint16> port_{0};
};

}  // namespace

TEST(Shutdown, QuitDuringASlowTokenCheckAndALinkBurst) {
    ScopedWorkDir wd;
    auto store = Store::open(wd.file("store"));
    ASSERT_TRUE(store->insert("token", "tok"));
    ASSERT_TRUE(store->insert("accountId", "42"));
    ASSERT_TRUE(store->insert("downloaded_count-42", "0"));
    SilentService service;
    FakeKeychain keychain;
    EventLog events;

    QWebSocketServer addin(QStringLiteral("addin"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(addin.listen(QHostAddress::LocalHost, 0));
    QWebSocket *toHost = nullptr;
    QObject::connect(&addin, &QWebSocketServer::newConnection,
                     [&] { toHost = addin.nextPendingConnection(); });

    QWidget mainWindow, secondaryWindow;
    auto [inTx, inRx] = TextChannel::create();
    auto [outTx, outRx] = TextChannel::create();
    LinkClient client(addin.serverPort(), std::move(inTx), std::move(outRx), 200);
    LinkHandler handler(
        std::move(inRx), outTx, store,
        {std::make_shared<WindowHandle>(&mainWindow), std::make_shared<WindowHandle>(&secondaryWindow)},
        keychain, service.base() + "/account", events.emitter());
    Workers workers;
    CommandTable commands;
    registerCommands(commands, MyState{store, outTx},
                     CommandDeps{keychain, service.base() + "/account", events.emitter(),
                                 [&] { return wd.file("appdata"); }, workers});
    client.start();
    handler.start();
    ASSERT_TRUE(waitUntil([&] { return toHost != nullptr; }));

    // A token check in the handler and one in a page command, both waiting.
    toHost->sendTextMessage("3");
    commands.dispatch("get_store", {{"key", "token"}}, CallContext{"main", {}},
                      [](bool, const QJsonValue &) {});
    ASSERT_TRUE(waitUntil([&] { return service.accepted.load() == 2; }));
    // Behind the handler's check, a burst of every other kind of message.
    const char *kinds[] = {"0", "00", "01", "02", "1", "2", "4",    "5zh", "5en", "6tools", "6token", "7",
                           "8", "9",  "a",  "w",  "s", "U", "Twps", "k1",  "k0",  "k",      "x",      ""};
    for (int i = 0; i < 10000; ++i) toHost->sendTextMessage(QString::fromLatin1(kinds[i % std::size(kinds)]));
    waitUntil([&] { return toHost->bytesToWrite() == 0; }, 5000);

    // Quit, the way main does once the event loop has returned.
    UiThread::shutDown();
    client.stop();
    handler.stop();
    workers.stop();
    // Both checks were given up, not left running against what is about to
    // be destroyed.
    EXPECT_TRUE(waitUntil([&] { return service.closed.load() == 2; }, 3000))
        << service.closed.load() << " of 2 checks given up";
    UiThread::reopen();
}
