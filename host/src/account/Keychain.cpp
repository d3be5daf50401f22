#include "account/Keychain.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <qt6keychain/keychain.h>

namespace lumora {

namespace {

// QtKeychain jobs are asynchronous; callers here want an answer.
bool runJob(QKeychain::Job &job) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError;
}

// The Secret Service backend is not safe to drive from worker threads: every
// job runs on the UI thread and a caller elsewhere waits for it.
template <typename F>
auto onUiThread(F f) -> decltype(f()) {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return f();
    decltype(f()) result{};
    if (!QMetaObject::invokeMethod(
            app, [&] { result = f(); }, Qt::BlockingQueuedConnection))
        return decltype(f()){};
    return result;
}

}  // namespace

std::optional<QString> SystemKeychain::read(const QString &account) {
    return onUiThread([&]() -> std::optional<QString> {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        if (!runJob(job)) return std::nullopt;
        return job.textData();
    });
}

bool SystemKeychain::write(const QString &account, const QString &secret) {
    return onUiThread([&] {
        QKeychain::WritePasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        job.setTextData(secret);
        return runJob(job);
    });
}

bool SystemKeychain::remove(const QString &account) {
    return onUiThread([&] {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        return runJob(job);
    });
}

}  // namespace lumora
