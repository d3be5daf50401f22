#include "app/SystemKeychain.h"
#include "test_support.h"

#include <QThread>
#include <QUuid>

#include <atomic>

#include <gtest/gtest.h>

using namespace lumora;

// Against the session's real Secret Service (the test runner starts one).
TEST(Keychain, RoundTripInTheSystemStore) {
    SystemKeychain keychain;
    const QString account =
        QStringLiteral("test-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString secret = QStringLiteral("derived-KC-") + QUuid::createUuid().toString(QUuid::Id128);
    test::secret(secret);
    EXPECT_FALSE(keychain.read(account).has_value());
    ASSERT_TRUE(keychain.write(account, secret)) << "is a Secret Service running?";
    EXPECT_EQ(keychain.read(account), secret);
    ASSERT_TRUE(keychain.write(account, secret + "2"));  // one entry per account
    EXPECT_EQ(keychain.read(account), secret + "2");
    EXPECT_TRUE(keychain.remove(account));
    EXPECT_FALSE(keychain.read(account).has_value());
}

// The handler and the pool threads use the keychain too.
TEST(Keychain, UsableFromAWorkerThread) {
    SystemKeychain keychain;
    const QString account =
        QStringLiteral("worker-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString secret = QStringLiteral("derived-KW-") + QUuid::createUuid().toString(QUuid::Id128);
    test::secret(secret);
    std::optional<QString> readBack;
    bool removed = false;
    std::atomic_bool done{false};
    QThread *worker = QThread::create([&] {
        if (keychain.write(account, secret)) readBack = keychain.read(account);
        removed = keychain.remove(account);
        done = true;
    });
    worker->start();
    ASSERT_TRUE(test::waitUntil([&] { return done.load(); }));
    worker->wait();
    delete worker;
    EXPECT_EQ(readBack, secret);
    EXPECT_TRUE(removed);
}
