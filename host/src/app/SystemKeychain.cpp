#include "app/SystemKeychain.h"

#include "app/UiThread.h"
#include "logging/Log.h"

#include <qt6keychain/keychain.h>

#include <atomic>
#include <memory>

namespace lumora {

namespace {

// A credential store that does not answer in this time is taken as failing:
// a wait must never hold a worker (and the store reads queued behind it) for
// ever.
constexpr int KeychainTimeoutMs = 15000;

// Starts `job` on the UI thread (the Secret Service backend is not safe to
// drive from other threads) and waits for its end without running an event
// loop of its own. `read` takes the result from the finished job there.
bool runOnUiThread(std::function<QKeychain::Job *()> makeJob, std::function<void(QKeychain::Job &)> read) {
    if (UiThread::isCurrent()) {
        // The UI thread never waits on the credential store.
        log::error(log::Base, "keychain: called on the UI thread");
        return false;
    }
    auto ok = std::make_shared<std::atomic_bool>(false);
    const bool finished = UiThread::await(
        [makeJob, read, ok](std::function<void()> done) {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [read, ok, done](QKeychain::Job *j) {
                *ok = j->error() == QKeychain::NoError;
                if (*ok && read) read(*j);
                done();
            });
            job->start();
        },
        KeychainTimeoutMs);
    if (!finished && !UiThread::isShuttingDown())
        log::warn(log::Base, "keychain: no answer within {} s", KeychainTimeoutMs / 1000);
    return finished && *ok;
}

}  // namespace

std::optional<QString> SystemKeychain::read(const QString &account) {
    auto secret = std::make_shared<QString>();
    const bool ok = runOnUiThread(
        [account] {
            auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            return job;
        },
        [secret](QKeychain::Job &job) {
            *secret = static_cast<QKeychain::ReadPasswordJob &>(job).textData();
        });
    if (!ok) return std::nullopt;
    return *secret;
}

bool SystemKeychain::write(const QString &account, const QString &secret) {
    return runOnUiThread(
        [account, secret] {
            auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            job->setTextData(secret);
            return job;
        },
        {});
}

bool SystemKeychain::remove(const QString &account) {
    return runOnUiThread(
        [account] {
            auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            return job;
        },
        {});
}

}  // namespace lumora
