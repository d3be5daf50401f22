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
#include <thread>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

// The shut-down tests' way to undo a shutDown() (UiThread keeps it private).
namespace lumora {
struct UiThreadTestAccess {
    static void reopen() { UiThread::reopen(); }
};
}  // namespace lumora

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
    auto store = Store::open(wd.file("store")).value();
    ASSERT_TRUE(store->write("token", "tok"));
    ASSERT_TRUE(store->write("accountId", "42"));
    ASSERT_TRUE(store->write("downloaded_count-42", "0"));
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
    const auto account =
        accountSession(store, keychain, service.base() + "/account", outTx, events.emitter());
    LinkHandler handler(
        std::move(inRx), outTx, store,
        {std::make_shared<WindowHandle>(&mainWindow), std::make_shared<WindowHandle>(&secondaryWindow)},
        *account, events.emitter());
    Workers workers;
    CommandTable commands;
    registerCommands(commands, MyState{store, outTx},
                     CommandDeps{*account, events.emitter(), [&] { return wd.file("appdata"); }, workers});
    client.start();
    handler.start();
    ASSERT_TRUE(waitUntil([&] { return toHost != nullptr; }));

    // A token check in the handler and one in a page command, both waiting.
    toHost->sendTextMessage("3");
    commands.dispatch("get_store", {{"key", "token"}}, CallContext{"main", {}}, [](const CommandResult &) {});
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
    UiThreadTestAccess::reopen();
}

// Once the receiving end has closed, no sender calls its notify callback any
// more, not even one that was about to: the callback may capture an object
// that is deleted right after close() (the sanitizer build reports a use).
TEST(Shutdown, QueueNotifyNeverRunsAfterTheReceiverClosed) {
    for (int round = 0; round < 200; ++round) {
        auto [tx, rx] = TextChannel::create();
        auto target = std::make_unique<std::atomic_int>(0);
        std::atomic_bool closed{false};
        std::atomic_bool late{false};
        rx.setNotify([t = target.get(), &closed, &late] {
            if (closed) late = true;
            t->fetch_add(1);
        });
        std::atomic_bool go{true};
        std::thread sender([&, tx = tx] {
            while (go) tx.send(QStringLiteral("x"));
        });
        while (target->load() == 0) std::this_thread::yield();
        rx.close();
        closed = true;
        target.reset();  // what the callback pointed at is gone
        go = false;
        sender.join();
        EXPECT_FALSE(late) << "round " << round;
    }
}

// Work stuck in the system (a read on a hung mount) does not hold shut-down
// without bound: stop() gives up after its limit and says so.
TEST(Shutdown, ExecutorStopIsBoundedAndReportsStuckWork) {
    std::atomic_bool release{false};
    std::atomic_bool started{false};
    auto executor = std::make_unique<Executor>(QStringLiteral("stuck"), 1);
    ASSERT_TRUE(executor->run([&](std::stop_token) {
        started = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));  // ignores the token
    }));
    while (!started) std::this_thread::yield();
    EXPECT_FALSE(executor->stop(100));
    EXPECT_FALSE(executor->run([](std::stop_token) {})) << "no new work once stopping";
    release = true;
    EXPECT_TRUE(executor->stop(-1));
}

// A wait on the UI thread that never finishes gives up after its limit; the
// work, if it finishes later, touches only what it owns.
TEST(Shutdown, UiThreadWaitWithATimeOutGivesUp) {
    auto later = std::make_shared<std::function<void()>>();
    std::atomic_int result{-1};
    std::thread worker([&] {
        result = UiThread::await([later](std::function<void()> finished) { *later = finished; }, 200) ? 1 : 0;
    });
    ASSERT_TRUE(test::waitUntil([&] { return result.load() != -1; }, 10000));
    worker.join();
    EXPECT_EQ(result.load(), 0);
    ASSERT_TRUE(*later);
    (*later)();  // finishing after the caller gave up is harmless
}
