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
Result<void> runOnUiThread(std::function<QKeychain::Job *()> makeJob,
                           std::function<void(QKeychain::Job &)> read) {
    if (UiThread::isCurrent()) {
        // The UI thread never waits on the credential store.
        log::error(log::Base, "keychain: called on the UI thread");
        return fail(Keychain::Failed, QStringLiteral("keychain called on the UI thread"));
    }
    auto error = std::make_shared<std::atomic<QKeychain::Error>>(QKeychain::OtherError);
    const bool finished = UiThread::await(
        [makeJob, read, error](std::function<void()> done) {
            QKeychain::Job *job = makeJob();
            job->setAutoDelete(true);
            QObject::connect(job, &QKeychain::Job::finished, job, [read, error, done](QKeychain::Job *j) {
                *error = j->error();
                if (j->error() == QKeychain::NoError && read) read(*j);
                done();
            });
            job->start();
        },
        KeychainTimeoutMs);
    if (!finished) {
        if (!UiThread::isShuttingDown())
            log::warn(log::Base, "keychain: no answer within {} s", KeychainTimeoutMs / 1000);
        return fail(Keychain::Failed, QStringLiteral("the credential store did not answer"));
    }
    switch (error->load()) {
    case QKeychain::NoError: return {};
    case QKeychain::EntryNotFound: return fail(Keychain::Absent, QStringLiteral("no saved password"));
    default: return fail(Keychain::Failed, QStringLiteral("the credential store failed"));
    }
}

}  // namespace

Result<QString> SystemKeychain::read(const QString &account) {
    auto secret = std::make_shared<QString>();
    const Result<void> done = runOnUiThread(
        [account] {
            auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            return job;
        },
        [secret](QKeychain::Job &job) {
            *secret = static_cast<QKeychain::ReadPasswordJob &>(job).textData();
        });
    if (!done) return done.error();
    return *secret;
}

Result<void> SystemKeychain::write(const QString &account, const QString &secret) {
    return runOnUiThread(
        [account, secret] {
            auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            job->setTextData(secret);
            return job;
        },
        {});
}

Result<void> SystemKeychain::remove(const QString &account) {
    return runOnUiThread(
        [account] {
            auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(Service));
            job->setKey(account);
            return job;
        },
        {});
}

}  // namespace lumora
