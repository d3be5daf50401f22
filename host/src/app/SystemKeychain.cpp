#include "app/SystemKeychain.h"

#include "app/UiThread.h"

#include <QEventLoop>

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

}  // namespace

// The Secret Service backend is not safe to drive from worker threads: every
// job runs on the UI thread.

std::optional<QString> SystemKeychain::read(const QString &account) {
    std::optional<QString> secret;
    UiThread::call([&] {
        QKeychain::ReadPasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        if (runJob(job)) secret = job.textData();
    });
    return secret;
}

bool SystemKeychain::write(const QString &account, const QString &secret) {
    bool ok = false;
    UiThread::call([&] {
        QKeychain::WritePasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        job.setTextData(secret);
        ok = runJob(job);
    });
    return ok;
}

bool SystemKeychain::remove(const QString &account) {
    bool ok = false;
    UiThread::call([&] {
        QKeychain::DeletePasswordJob job(QString::fromLatin1(Service));
        job.setKey(account);
        ok = runJob(job);
    });
    return ok;
}

}  // namespace lumora
