#include "account/Keychain.h"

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

std::optional<QString> SystemKeychain::read(const QString &account) {
    QKeychain::ReadPasswordJob job(QString::fromLatin1(Service));
    job.setKey(account);
    if (!runJob(job)) return std::nullopt;
    return job.textData();
}

bool SystemKeychain::write(const QString &account, const QString &secret) {
    QKeychain::WritePasswordJob job(QString::fromLatin1(Service));
    job.setKey(account);
    job.setTextData(secret);
    return runJob(job);
}

bool SystemKeychain::remove(const QString &account) {
    QKeychain::DeletePasswordJob job(QString::fromLatin1(Service));
    job.setKey(account);
    return runJob(job);
}

}  // namespace lumora
