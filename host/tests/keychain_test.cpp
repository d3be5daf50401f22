#include "app/SystemKeychain.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "events/EventBus.h"
#include "fakes.h"
#include "store/Store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <QUuid>

#include <atomic>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The keychain is used off the UI thread; this one keeps its event loop
// running meanwhile, as the application's does.
void onWorker(const std::function<void()> &work) {
    std::atomic_bool done{false};
    QThread *worker = QThread::create([&] {
        work();
        done = true;
    });
    worker->start();
    EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
    worker->wait();
    delete worker;
}

}  // namespace

// Against the session's real Secret Service (the test runner starts one).
TEST(Keychain, RoundTripInTheSystemStore) {
    SystemKeychain keychain;
    const QString account =
        QStringLiteral("test-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString secret = QStringLiteral("derived-KC-") + QUuid::createUuid().toString(QUuid::Id128);
    test::secret(secret);
    onWorker([&] {
        EXPECT_EQ(keychain.read(account).error().code, QLatin1String(Keychain::Absent));
        ASSERT_TRUE(keychain.write(account, secret)) << "is a Secret Service running?";
        EXPECT_EQ(keychain.read(account).valueOr({}), secret);
        ASSERT_TRUE(keychain.write(account, secret + "2"));  // one entry per account
        EXPECT_EQ(keychain.read(account).valueOr({}), secret + "2");
        EXPECT_TRUE(keychain.remove(account));
        EXPECT_EQ(keychain.read(account).error().code, QLatin1String(Keychain::Absent));
    });
}

// The UI thread never waits on the credential store.
TEST(Keychain, RefusedOnTheUiThread) {
    SystemKeychain keychain;
    EXPECT_FALSE(keychain.write(QStringLiteral("ui@example.com"), QStringLiteral("x")));
    EXPECT_FALSE(keychain.read(QStringLiteral("ui@example.com")));
}

// set_password answers later instead of running an event loop of its own
// inside the page's call: nothing else on the UI thread runs during the call.
TEST(Keychain, SetPasswordRunsNoEventLoopInsideThePageCall) {
    test::ScopedWorkDir wd;
    SystemKeychain keychain;
    auto store = Store::open(wd.file("store")).value();
    auto [tx, rx] = TextChannel::create();
    const EmitEvent emit = [](const QString &, const QJsonValue &) { return true; };
    const auto session =
        test::accountSession(store, keychain, QStringLiteral("http://127.0.0.1:9/account"), tx, emit);
    CommandTable table;
    Workers workers;
    registerCommands(table, MyState{store, tx},
                     CommandDeps{*session, emit, [&] { return wd.file("appdata"); }, workers});
    const QString account =
        QStringLiteral("nested-%1@example.com").arg(QUuid::createUuid().toString(QUuid::Id128));
    const QString secret = QStringLiteral("derived-KN-") + QUuid::createUuid().toString(QUuid::Id128);
    test::secret(secret);

    bool inCall = true, ranDuringCall = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ranDuringCall = inCall; }, Qt::QueuedConnection);
    std::atomic_bool answered{false};
    table.dispatch("set_password", {{"value", QJsonArray{account, secret}}}, CallContext{"main", {}},
                   [&](const CommandResult &) { answered = true; });
    inCall = false;
    EXPECT_FALSE(ranDuringCall);
    ASSERT_TRUE(test::waitUntil([&] { return answered.load(); }));
    EXPECT_EQ(store->read("email_or_phone").value(), account.toUtf8());

    onWorker([&] { EXPECT_TRUE(keychain.remove(account)); });
}
