/*
 * Bridges one WebSocket connection and two text queues on a dedicated thread. LinkClient is the
 * outer handle: it starts the thread, then reaches LinkConnection through queued calls, so socket
 * work runs on the link thread. Received texts are pushed onto the inbound queue. Outbound pushes
 * post a drain() to the link thread, which sends whatever waits once the handshake is done.
 * connected_ separates attempts that may be retried from an established connection whose end is
 * final, and done marks that end for both threads.
 */
#include "link/LinkClient.h"

#include "link/Wire.h"
#include "logging/Log.h"

#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <atomic>

namespace lumora {

// Lives on the link thread; owns the socket and both queue ends.
class LinkConnection : public QObject {
    Q_OBJECT
public:
    LinkConnection(int port, QueueSender inbound, QueueReceiver outbound, int retryMs)
        : url_(QStringLiteral("ws://localhost:%1").arg(port)), retryMs_(retryMs),
          inbound_(std::move(inbound)), outbound_(std::move(outbound)) {}
    // First thing: no sender's notify can reach this object once close() returns.
    ~LinkConnection() override { outbound_.close(); }

    // Atomic because finish() sets it on the link thread while LinkClient::finished() reads it
    // from others.
    std::atomic_bool done{false};
    std::function<void(bool)> listener;

public Q_SLOTS:
    // The socket is created here rather than in the constructor, which runs before the move to the
    // link thread: a socket must be made on the thread that uses it.
    void begin() {
        socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        connect(socket_, &QWebSocket::connected, this, &LinkConnection::onConnected);
        connect(socket_, &QWebSocket::disconnected, this, &LinkConnection::onDisconnected);
        connect(socket_, &QWebSocket::textMessageReceived, this, &LinkConnection::onText);
        connect(socket_, &QWebSocket::binaryMessageReceived, this, [](const QByteArray &b) {
            log::print(QStringLiteral("binary ") + QString::fromLatin1(b.toHex()));
        });
        connect(socket_, &QWebSocket::pong, this, [](quint64, const QByteArray &payload) {
            log::print(QStringLiteral("Pong ") + QString::fromUtf8(payload));
        });
        // Outbound pushes arrive on other threads; drain them on this one.
        // `this` outlives every call: closing the queue end (finish(), the
        // destructor) waits for a notify in progress and stops later ones.
        outbound_.setNotify(
            [this] { QMetaObject::invokeMethod(this, &LinkConnection::drain, Qt::QueuedConnection); });
        attempt();
    }

    void shutdown() {
        if (done) return;
        finish();
    }

private:
    // A retry timer can fire after finish(), so done is checked before opening again.
    void attempt() {
        if (done) return;
        socket_->open(QUrl(url_));
    }

    void onConnected() {
        connected_ = true;
        log::info(log::Base, "WebSocket handshake has been successfully completed");
        socket_->sendTextMessage(wire::HOST_GREETING);
        if (listener) listener(true);
        // Texts pushed before the handshake are still queued, because drain() returns early until
        // connected_ is set. They go out now, after the greeting.
        drain();
    }

    void onDisconnected() {
        if (done) return;
        // connected_ is never set back to false, so this branch covers attempts made before the
        // first successful handshake, and only those are retried.
        if (!connected_) {
            log::info(log::Base, "Connection failed.");
            // Whole seconds by integer division: 3000 ms logs 3, 1500 ms logs 1.
            log::info(log::Base, "Try to reconnect after {} seconds", retryMs_ / 1000);
            QTimer::singleShot(retryMs_, this, &LinkConnection::attempt);
            return;
        }
        if (socket_->closeCode() != QWebSocketProtocol::CloseCodeNormal || !socket_->closeReason().isEmpty())
            log::print(
                QStringLiteral("Close %1 %2").arg(int(socket_->closeCode())).arg(socket_->closeReason()));
        log::info(log::Base, "server went away");
        // Finishing comes before the listener call, so a listener that asks finished() already
        // gets true.
        finish();
        if (listener) listener(false);
    }

    void onText(const QString &text) {
        log::info(log::Base, "Received text: {}", text);
        if (!inbound_.send(text)) log::warn(log::Base, "Signal sent error");
    }

    // Empties the queue in one go, so further drain() calls posted by the same burst of pushes
    // find nothing and do no harm.
    void drain() {
        if (!connected_ || done) return;
        auto taken = outbound_.tryReceive();
        for (; taken; taken = outbound_.tryReceive()) {
            const auto &[text, secret] = taken.value();
            if (secret)
                log::info(log::Base, "Sent message: 0 (value withheld)");
            else
                log::info(log::Base, "Sent message: 0{}", text);
            // A queued "41" leaves as "041".
            socket_->sendTextMessage(wire::toAddin(text));
        }
        // The loop ends on an error in any case. "empty" just means wait for the next push;
        // "closed" means every sender is gone, so the socket is closed and onDisconnected() does
        // the rest.
        if (taken.error().code == QLatin1String("closed")) {
            log::print("no message");
            socket_->close();
        }
    }

    // Releases the connection and both queue ends: later outbound pushes fail
    // and the handler hears no more.
    void finish() {
        // Set first, so a drain() or attempt() already posted to this thread returns at once.
        done = true;
        outbound_.close();
        // Gives up this sender. If it was the last one, the handler's receive() returns nothing
        // after the queued texts.
        inbound_ = QueueSender();
        if (socket_) {
            // Disconnected before abort(), whose own disconnected signal would otherwise run
            // onDisconnected() again.
            socket_->disconnect(this);
            socket_->abort();
        }
    }

    QString url_;
    int retryMs_;
    QueueSender inbound_;
    QueueReceiver outbound_;
    QWebSocket *socket_ = nullptr;
    bool connected_ = false;
};

LinkClient::LinkClient(int port, QueueSender inbound, QueueReceiver outbound, int retryMs)
    : thread_(new QThread),
      connection_(new LinkConnection(port, std::move(inbound), std::move(outbound), retryMs)) {
    // The connection has no parent, since an object with one cannot be moved to another thread. It
    // is deleted when the thread finishes.
    thread_->setObjectName(QStringLiteral("link-client"));
    connection_->moveToThread(thread_);
    QObject::connect(thread_, &QThread::finished, connection_, &QObject::deleteLater);
}

LinkClient::~LinkClient() {
    stop();
    delete thread_;
}

void LinkClient::setConnectionListener(std::function<void(bool)> listener) {
    connection_->listener = std::move(listener);
}

void LinkClient::start() {
    thread_->start();
    QMetaObject::invokeMethod(connection_, &LinkConnection::begin, Qt::QueuedConnection);
}

// The blocking call returns only after shutdown() has run, so the queue ends are released before
// the thread quits. Calling this on the link thread itself would deadlock. A second call finds the
// thread stopped and returns.
void LinkClient::stop() {
    if (!thread_->isRunning()) return;
    QMetaObject::invokeMethod(connection_, &LinkConnection::shutdown, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

// Also true before start(), when the thread is not running yet.
bool LinkClient::finished() const { return !thread_->isRunning() || connection_->done; }

}  // namespace lumora

#include "LinkClient.moc"
