/*
 * Runs the test program and gives its tests a working folder, event-loop waits, logging and a
 * local HTTP server. The server gathers each request from its socket, records it, asks the route
 * for an answer, and sends that at once, after a delay, or on release. Its sockets are used only
 * on the thread that started it, so release and shutdown are passed over to that thread when it is
 * a separate one. Logging is installed before the first test, and the registered secrets are
 * searched for in the log after the last.
 */
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "logging/LogInstall.h"

namespace lumora::test {

// The old folder is noted before the switch. The destructor switches back before its members are
// destroyed, so the temporary folder is no longer the working one when it is removed.
ScopedWorkDir::ScopedWorkDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }

ScopedWorkDir::~ScopedWorkDir() { QDir::setCurrent(previous_); }

// Port 0 lets the system choose. The listener closes on return, so nothing reserves the number for
// the caller.
int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The condition is tested before the clock, so one that already holds succeeds even with ms at 0.
// The sleep is needed because processEvents returns at once when nothing is pending and the loop
// would otherwise spin.
bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// The nested loop lets a server on this same thread answer. It also ends on a timeout, because an
// aborted transfer emits finished too.
QByteArray httpGet(const QString &url, int timeoutMs) {
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nam.get(req);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->deleteLater();
    return body;
}

QByteArray readFile(const QString &path) {
    log::flush();  // info lines are written in batches; a test reads what was logged so far
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {

QStringList &secrets() {
    static QStringList s;
    return s;
}

// Starts as the built-in configuration and is replaced in SetUp by the one with the run's file,
// which restoreLogging then installs again.
lumora::log::Config &baseline() {
    static lumora::log::Config c = lumora::log::builtinConfig();
    return c;
}

QString &logFile() {
    static QString f;
    return f;
}

// Every test's log lines also go to one file; at the end no secret may be in it.
class NoSecretsInLog : public ::testing::Environment {
public:
    // The process id in the name keeps test programs running side by side apart. A file left under
    // a reused id is removed first, so old lines are not searched.
    void SetUp() override {
        logFile() = QDir::temp().filePath(
            QStringLiteral("lumora-tests-%1.log").arg(QCoreApplication::applicationPid()));
        QFile::remove(logFile());
        lumora::log::Config c = lumora::log::builtinConfig();
        lumora::log::AppenderConfig file;
        file.kind = "file";
        file.path = logFile().toStdString();
        file.pattern = lumora::log::translatePattern("{l} {t} - {m}{n}");
        c.appenders["file"] = file;
        c.root.appenders.push_back("file");
        baseline() = c;
        lumora::log::install(c);
    }
    void TearDown() override {
        const QByteArray log = readFile(logFile());
        for (const QString &s : secrets())
            EXPECT_FALSE(log.contains(s.toUtf8())) << "a secret reached the log: " << s.toStdString();
        QFile::remove(logFile());
    }
};

}  // namespace

// The text must not be empty: every log contains the empty string, so the final check would fail.
void secret(const QString &text) { secrets() << text; }

void restoreLogging() { lumora::log::install(baseline()); }

struct FakeHttpServer::Impl {
    std::unique_ptr<QTcpServer> server;
    // With a server thread, answers are added there while the test's thread counts them.
    std::mutex mutex;  // guards held
    std::vector<std::function<void()>> held;
    // With a thread of its own: the thread and its loop.
    QThread *thread = nullptr;
    // Points to a local variable of the thread's function, so it is valid only until that function
    // returns.
    QEventLoop *loop = nullptr;
    std::atomic<quint16> port{0};

    // On the thread the server runs on.
    void start(FakeHttpServer &owner);
};

void FakeHttpServer::Impl::start(FakeHttpServer &owner) {
    server = std::make_unique<QTcpServer>();
    server->listen(QHostAddress::LocalHost, 0);
    QTcpServer *srv = server.get();
    // One signal can stand for several waiting connections, hence the loop. The owner is captured
    // by reference and must outlive the server.
    QObject::connect(srv, &QTcpServer::newConnection, srv, [this, srv, &owner] {
        while (QTcpSocket *sock = srv->nextPendingConnection()) {
            // A request may arrive in pieces, so each connection keeps its own buffer across
            // readyRead signals.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
            QObject::connect(sock, &QTcpSocket::readyRead, sock, [this, &owner, sock, buffer] {
                buffer->append(sock->readAll());
                const int headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0) return;
                const QByteArray head = buffer->left(headEnd);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n')) {
                    // The prefix is 15 characters long. "Content-Length: 12" leaves " 12" and a
                    // carriage return, trimmed to 12; without this header the length stays 0.
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank-line separator. With a 60-byte head and a 12-byte body,
                // nothing is answered before 76 bytes are in.
                if (buffer->size() < headEnd + 4 + length) return;
                const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
                HttpExchange ex{first.value(0), first.value(1), buffer->mid(headEnd + 4, length)};
                buffer->clear();
                // Recorded before the route is called, so the route can already see this request
                // as the last one received.
                owner.received.push_back(ex);
                const Answer a = owner.route ? owner.route(ex) : Answer{404, "{}", 0};
                auto respond = [sock, a] {
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n" +
                                     "Content-Type: " + a.contentType +
                                     "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                                     "\r\nConnection: close\r\n\r\n" + a.body;
                    // Disconnecting waits until the written bytes are sent, so the answer is not
                    // cut off.
                    sock->write(out);
                    sock->disconnectFromHost();
                };
                // Holding wins over a delay: if both are set, only release() sends the answer.
                if (a.held) {
                    std::lock_guard lock(mutex);
                    // The client may give up while its answer is held. The socket is then deleted,
                    // the QPointer becomes null and the answer is dropped.
                    held.push_back([sock = QPointer<QTcpSocket>(sock), respond] {
                        if (sock) respond();
                    });
                } else if (a.delayMs > 0) {
                    QTimer::singleShot(a.delayMs, sock, respond);
                } else {
                    respond();
                }
            });
        }
    });
    port = server->serverPort();
}

FakeHttpServer::FakeHttpServer(Threading threading) : impl_(std::make_unique<Impl>()) {
    if (threading == Threading::CallersThread) {
        impl_->start(*this);
        return;
    }
    // The thread writes to this local flag, so the constructor must not return before it is set.
    // By then the port is known and base() is usable.
    std::atomic_bool ready{false};
    impl_->thread = QThread::create([this, &ready] {
        QEventLoop loop;
        impl_->loop = &loop;
        impl_->start(*this);
        ready = true;
        loop.exec();
        // Destroyed here because the server and its sockets belong to this thread.
        impl_->server.reset();
    });
    impl_->thread->start();
    while (!ready) QThread::msleep(1);
}

FakeHttpServer::~FakeHttpServer() {
    if (!impl_->thread) return;
    // Queued, so a quit that comes before exec() has begun is still delivered once the loop runs.
    QMetaObject::invokeMethod(impl_->loop, &QEventLoop::quit, Qt::QueuedConnection);
    impl_->thread->wait();
    delete impl_->thread;
}

int FakeHttpServer::heldCount() const {
    std::lock_guard lock(impl_->mutex);
    return int(impl_->held.size());
}

void FakeHttpServer::release() {
    const auto sendHeld = [impl = impl_.get()] {
        std::vector<std::function<void()>> answers;
        {
            std::lock_guard lock(impl->mutex);
            // Taken out under the lock but sent after it is freed, so sending does not block
            // heldCount(). A second release finds the list empty.
            answers = std::exchange(impl->held, {});
        }
        for (const auto &respond : answers) respond();
    };
    // Blocks until the server's thread has handed over the answers. Calling release() from a route
    // on that thread would therefore deadlock.
    if (impl_->thread)
        QMetaObject::invokeMethod(impl_->server.get(), sendHeld, Qt::BlockingQueuedConnection);
    else
        sendHeld();
}

QString FakeHttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port.load()); }

}  // namespace lumora::test

int main(int argc, char **argv) {
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new lumora::test::NoSecretsInLog);
    return RUN_ALL_TESTS();
}
