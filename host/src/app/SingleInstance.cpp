/*
 * Lets a later start of the program in the same data folder reach the one already running. The
 * outcome rests on a lock file, while a local socket only carries the request to show the window,
 * so an unanswered socket never makes a second start the first. claim() runs before listen(): one
 * process gets the lock and then serves the socket, the other finds the lock held and connects as
 * a client. Both sides derive the address from socketName(), so any change there must give the
 * same result in both processes.
 */
#include "app/SingleInstance.h"

#include "logging/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumora {

namespace {

constexpr const char *LockName = "lumora.lock";
constexpr const char *SocketFile = "lumora.sock";

// XDG_RUNTIME_DIR when it is a folder of this user's that nobody else may
// enter; empty otherwise.
QString runtimeFolder() {
    const QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) return {};
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isAbsolute()) return {};
#ifdef Q_OS_UNIX
    // Ownership and mode are both checked: a single group or other bit, as in mode 0750, makes the
    // caller fall back to its other location.
    if (info.ownerId() != ::geteuid()) return {};
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others) return {};
#endif
    return info.absoluteFilePath();
}
// Both messages end in a newline because each side reads up to one and then compares the whole
// line, newline included.
const QByteArray ShowRequest = "show\n";
const QByteArray ShownAnswer = "shown\n";

}  // namespace

// lock_ is built from folder_, so folder_ has to stay declared before it in the class.
SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), folder_(QFileInfo(folder).absoluteFilePath()),
      lock_(QDir(folder_).filePath(QLatin1String(LockName))) {
    // Never stale by age: only a holder whose process is gone loses it.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketName(const QString &folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The canonical path gives one name to a folder reached directly or through a symbolic link.
    // It is empty for a folder that does not exist, hence the absolute path as a fallback.
    const QString absolute = canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
    const QString runtime = runtimeFolder();
#ifdef Q_OS_UNIX
    if (runtime.isEmpty()) return QDir(absolute).filePath(QLatin1String(SocketFile));
#else
    // Named pipes have no folder; the name still tells the data folders apart.
    if (runtime.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256);
        return QStringLiteral("lumora-") + QString::fromLatin1(hash.toHex().left(24));
    }
#endif
    // 24 hex digits are 12 bytes of the hash, so the file name is 31 characters however deep the
    // data folder lies; Unix socket paths have a small length limit.
    const QByteArray hash = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256);
    return QDir(runtime).filePath(QStringLiteral("lumora-") + QString::fromLatin1(hash.toHex().left(24)));
}

Result<SingleInstance::Outcome> SingleInstance::claim(int waitMs) {
    if (lock_.tryLock(0)) return Outcome::First;
    // LockFailedError means somebody holds the lock. Other errors mean the file could not be made,
    // and waiting would not help.
    if (lock_.error() != QLockFile::LockFailedError)
        return fail(QStringLiteral("no-lock"),
                    QStringLiteral("cannot make the lock file %1 in the data folder %2 (is it read-only?)")
                        .arg(QLatin1String(LockName), folder_));
    const auto noAnswer = [this] {
        return fail(
            QStringLiteral("no-answer"),
            QStringLiteral("another LUMORA holds the data folder %1 and does not answer").arg(folder_));
    };

    // Held by a live process: it may still be starting, so try for a while.
    QLocalSocket socket;
    // One clock covers connecting, sending and reading, so the stages share waitMs. Each wait is
    // raised to at least 1 because Qt takes -1 as no time limit: with waitMs 3000 and 3001 ms
    // elapsed, the difference would be exactly that.
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(waitMs)) {
        socket.connectToServer(socketName(folder_));
        if (socket.waitForConnected(int(std::max<qint64>(1, waitMs - clock.elapsed())))) break;
        // A refused connection can return at once, so this wait of up to 100 ms also paces the
        // loop.
        if (lock_.tryLock(100)) return Outcome::First;  // it ended meanwhile
    }
    if (socket.state() != QLocalSocket::ConnectedState) return noAnswer();
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, waitMs - clock.elapsed())))) return noAnswer();
    QByteArray answer;
    // The answer may arrive in pieces. A timeout or a closed connection ends the loop with
    // whatever came, and the exact comparison below rejects a partial or empty answer.
    while (!answer.endsWith('\n') &&
           socket.waitForReadyRead(int(std::max<qint64>(1, waitMs - clock.elapsed()))))
        answer += socket.readAll();
    if (answer != ShownAnswer) return noAnswer();
    return Outcome::Signalled;
}

// Call only after claim() returned First: removing the socket file would cut off a live holder
// from later starts.
void SingleInstance::listen(std::function<void()> showMain) {
    const QString name = socketName(folder_);
    // A socket file left by a killed holder would block listening.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    // The access option takes effect when listening begins, so it has to be set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        log::warn(log::Base, "cannot listen for later starts on {}: {}", name, server_->errorString());
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this, showMain = std::move(showMain)] {
        // One signal may stand for several waiting connections, so the queue is drained.
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, s, [s, showMain] {
                // Without a full line yet, wait for the next readyRead; the bytes stay buffered in
                // the socket.
                if (!s->canReadLine()) return;
                if (s->readLine() != ShowRequest) {
                    s->disconnectFromServer();
                    return;
                }
                log::info(log::Base, "a second start asked for the main window");
                showMain();
                // Sent after showMain() has returned, so the other start reports Signalled only
                // once the request was carried out.
                s->write(ShownAnswer);
                s->flush();
            });
        }
    });
}

}  // namespace lumora
