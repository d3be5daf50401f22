#include "bridge/Commands.h"
#include "bridge/CommandTable.h"
#include "bridge/Executor.h"
#include "bridge/PageFiles.h"
#include "bridge/PageGrants.h"
#include "fakes.h"
#include "link/LinkHandler.h"
#include "logging/LogInstall.h"
#include "store/Store.h"
#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QThread>

#include <mutex>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

struct CommandRig {
    ScopedWorkDir wd;
    std::shared_ptr<Store> store;
    FakeKeychain keychain;
    EventLog events;
    FakeHttpServer service;
    QueueReceiver toAddin;
    QueueSender link;  // the commands' and the session's end of the queue to the add-in
    std::unique_ptr<AccountSession> account;
    CommandTable table;
    Workers workers;  // joined first: its work uses everything above

    // `storePath`: a store that outlives the rig (a restart); else a fresh one.
    explicit CommandRig(const QString &storePath = {})
        : store(Store::open(storePath.isEmpty() ? wd.file("store") : storePath).value()) {
        auto [tx, rx] = TextChannel::create();
        toAddin = std::move(rx);
        link = tx;
        account = accountSession(store, keychain, service.base() + "/account", tx, events.emitter());
        registerCommands(
            table, MyState{store, std::move(tx)},
            CommandDeps{*account, events.emitter(), [this] { return wd.file("appdata"); }, workers});
    }

    struct Result {
        bool ok = false;
        QJsonValue value;
    };
    // Calls like a page does and waits for the one answer.
    Result call(const QString &name, const QJsonObject &args, const QString &window = "main") {
        auto done = std::make_shared<std::atomic_int>(0);
        auto result = std::make_shared<Result>();
        table.dispatch(name, args, CallContext{window, {}}, [done, result](const CommandResult &r) {
            result->ok = r.ok();
            result->value = pageValue(r);
            done->fetch_add(1);
        });
        EXPECT_TRUE(waitUntil([&] { return done->load() > 0; })) << name.toStdString();
        return *result;
    }
};

}  // namespace

TEST(Commands, GetStoreDefaultsOnAFreshStore) {
    CommandRig rig;
    const std::pair<const char *, QString> cases[] = {
        {"language", "zh"},
        {"onTopMain", "1"},
        {"onTopSecondary", "1"},
        {"passwordSet", "0"},
        {"tools", "111111"},
        {"quickTools", "1111111"},
        {"lang", ""},
        {"headimgurl", ""},
        {"anything", ""},
        {"cache", QDir::toNativeSeparators(rig.wd.file("appdata") + "/LUMORA")},
    };
    for (const auto &[key, want] : cases) {
        const auto r = rig.call("get_store", {{"key", key}});
        EXPECT_TRUE(r.ok) << key;
        EXPECT_EQ(r.value.toString(), want) << key;
    }
    // Defaults are not written back.
    EXPECT_EQ(rig.store->read("language").value(), std::nullopt);
    EXPECT_TRUE(drain(rig.toAddin).isEmpty());
}

TEST(Commands, GetStoreOfAMissingTokenSignsOut) {
    CommandRig rig;
    const auto r = rig.call("get_store", {{"key", "token"}});
    EXPECT_TRUE(r.ok);
    // toString() gives empty text for a null value as well, so either form of answer passes. The
    // call itself succeeds; the signed-out state is reported separately, to the add-in and to the
    // pages.
    EXPECT_EQ(r.value.toString(), QString());
    EXPECT_EQ(drain(rig.toAddin), QStringList{"40"});
    EXPECT_EQ(rig.events.take(), QStringList{R"(logout {"message":"You are logged out"})"});
}

TEST(Commands, GetStoreOfATokenChecksItFirst) {
    CommandRig rig;
    ASSERT_TRUE(rig.store->write("token", "tok-CMD-SECRET"));
    secret("tok-CMD-SECRET");
    rig.service.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"({"data":{"result":"True"}})", 0};
    };
    const auto r = rig.call("get_store", {{"key", "token"}});
    EXPECT_EQ(r.value.toString(), QStringLiteral("tok-CMD-SECRET"));
    EXPECT_EQ(rig.service.received.size(), 1u);
    EXPECT_EQ(drain(rig.toAddin), QStringList{"41"});
}

TEST(Commands, SetStoreNotifiesOnlyItsKeys) {
    CommandRig rig;
    struct Case {
        const char *key;
        const char *value;
        QStringList events;
        QStringList sent;
    };
    const Case cases[] = {
        // Every key that notifies the pages, spelled out here.
        {"token", "t-1", {R"(get-store {"key":"token","value":"t-1"})"}, {}},
        {"tools", "101010", {R"(get-store {"key":"tools","value":"101010"})"}, {}},
        {"cache", "D:/cache", {R"(get-store {"key":"cache","value":"D:/cache"})"}, {}},
        {"accountId", "7", {R"(get-store {"key":"accountId","value":"7"})"}, {}},
        {"onTopMain", "0", {R"(get-store {"key":"onTopMain","value":"0"})"}, {}},
        {"onTopSecondary", "0", {R"(get-store {"key":"onTopSecondary","value":"0"})"}, {}},
        {"language", "en", {R"(get-store {"key":"language","value":"en"})"}, {}},
        {"quickTools", "0000000", {R"(get-store {"key":"quickTools","value":"0000000"})"}, {}},
        {"passwordSet", "1", {R"(get-store {"key":"passwordSet","value":"1"})"}, {}},
        // And keys that do not.
        {"lang", "en", {}, {}},
        {"email_or_phone", "a@b.c", {}, {}},
        {"Token", "t-2", {}, {}},
        {"downloaded_count-7", "0", {}, {}},
        {"app_type", "wps", {}, {}},
        {"headimgurl", "", {}, {}},
        {"headimgurl", "http://h/a.png", {}, {"5headimgurl,http://h/a.png"}},
    };
    for (const Case &c : cases) {
        const auto r = rig.call("set_store", {{"key", c.key}, {"value", c.value}});
        EXPECT_TRUE(r.ok) << c.key;
        EXPECT_EQ(rig.store->read(c.key).value(), QByteArray(c.value)) << c.key;
        EXPECT_EQ(rig.events.take(), c.events) << c.key;
        EXPECT_EQ(drain(rig.toAddin), c.sent) << c.key;
    }
}

TEST(Commands, ArgumentsAreCheckedBeforeAnythingRuns) {
    CommandRig rig;
    struct Case {
        const char *name;
        QJsonObject args;
        const char *error;
    };
    const Case cases[] = {
        {"set_store", {{"key", "language"}}, "missing required key `value`"},
        {"set_store", {{"key", "language"}, {"value", 3}}, "`value` must be a string"},
        {"set_store", {{"key", "language"}, {"value", QJsonValue::Null}}, "missing required key `value`"},
        {"set_store", {{"key", QJsonValue::Null}, {"value", "en"}}, "missing required key `key`"},
        {"get_store", {{"key", QJsonValue::Null}}, "missing required key `key`"},
        {"delete_store", {{"key", QJsonValue::Null}}, "missing required key `key`"},
        {"new_input", {{"invokeMessage", QJsonValue::Null}}, "missing required key `invokeMessage`"},
        {"set_store", {{"key", "password"}, {"value", QJsonArray{"a", "b"}}}, "`value` must be a string"},
        {"get_store", {}, "missing required key `key`"},
        {"get_store",
         {{"key", "password"}, {"emailOrPhoneOption", 5}},
         "`emailOrPhoneOption` must be a string or null"},
        {"delete_store", {{"key", true}}, "`key` must be a string"},
        {"set_password", {{"value", "x"}}, "`value` must be an array"},
        {"set_password", {{"value", QJsonArray{"a"}}}, "[account or null, password]"},
        {"tauri_log", {{"scope", "App"}}, "missing required key `content`"},
        {"new_input", {}, "missing required key `invokeMessage`"},
        {"complete_sign_in", {{"token", "t"}}, "missing required key `accountId`"},
        {"complete_sign_in", {{"token", 5}, {"accountId", "7"}}, "`token` must be a string"},
        {"complete_sign_in", {{"token", ""}, {"accountId", "7"}}, "must not be empty"},
        {"no_such_command", {}, "command no_such_command not found"},
    };
    for (const Case &c : cases) {
        const auto r = rig.call(c.name, c.args);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.value.toString().contains(QString::fromUtf8(c.error)))
            << c.name << ": " << r.value.toString().toStdString();
    }
    EXPECT_EQ(rig.store->read("language").value(), std::nullopt);
    EXPECT_EQ(rig.store->read("password").value(), std::nullopt);
    EXPECT_TRUE(rig.events.take().isEmpty());
}

TEST(Commands, PasswordsLiveInTheKeychainOnly) {
    CommandRig rig;
    secret("derived-PW-SECRET");
    // No account: refused, nothing saved.
    EXPECT_TRUE(rig.call("set_password", {{"value", QJsonArray{QJsonValue::Null, "derived-PW-SECRET"}}}).ok);
    EXPECT_TRUE(rig.keychain.entries.isEmpty());
    EXPECT_EQ(rig.store->read("email_or_phone").value(), std::nullopt);

    EXPECT_TRUE(rig.call("set_password", {{"value", QJsonArray{"a@b.c", "derived-PW-SECRET"}}}).ok);
    EXPECT_EQ(rig.keychain.entries.value("a@b.c"), QStringLiteral("derived-PW-SECRET"));
    EXPECT_EQ(rig.store->read("email_or_phone").value(), QByteArray("a@b.c"));
    EXPECT_EQ(rig.call("get_store", {{"key", "password"}, {"emailOrPhoneOption", "a@b.c"}}).value.toString(),
              QStringLiteral("derived-PW-SECRET"));

    // delete_store of "password" without an account removes nothing.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(rig.call("delete_store", {{"key", "password"}}).ok);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Account is none. Failed to delete password."),
              std::string::npos);
    EXPECT_EQ(rig.keychain.entries.size(), 1);
    EXPECT_TRUE(rig.call("delete_store", {{"key", "password"}, {"emailOrPhoneOption", "a@b.c"}}).ok);
    EXPECT_TRUE(rig.keychain.entries.isEmpty());
    // The password never went into the store.
    EXPECT_EQ(rig.store->read("password").value(), std::nullopt);
}

// The settings page's "Clear login status" (delete_store of "token") and
// sign_out both sign out for good: the saved credential goes with the token,
// so no sign-in from it follows, now or on the add-in's next "3".
TEST(Commands, SigningOutRemovesTheSavedCredentialToo) {
    const std::pair<const char *, QJsonObject> ways[] = {
        {"delete_store", {{"key", "token"}}},
        {"sign_out", {}},
    };
    for (const auto &[name, args] : ways) {
        CommandRig rig;
        ASSERT_TRUE(rig.store->write("token", "old"));
        ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
        rig.keychain.entries["a@b.c"] = "derived";
        rig.service.route = [](const HttpExchange &) {
            return FakeHttpServer::Answer{200, R"({"code":0,"data":{"token":"new-token"}})", 0};
        };
        EXPECT_TRUE(rig.call(name, args).ok) << name;
        EXPECT_EQ(drain(rig.toAddin), QStringList{"40"}) << name;
        EXPECT_EQ(rig.events.take(), QStringList{R"(logout {"message":"You are logged out"})"}) << name;
        EXPECT_EQ(rig.store->read("token").value(), std::nullopt) << name;
        EXPECT_EQ(rig.store->read("email_or_phone").value(), std::nullopt) << name;
        EXPECT_TRUE(rig.keychain.entries.isEmpty()) << name;
        EXPECT_TRUE(rig.service.received.empty()) << name;  // nobody signed in again
    }
    // Deleting an absent key is fine.
    CommandRig rig;
    EXPECT_TRUE(rig.call("delete_store", {{"key", "never"}}).ok);
    EXPECT_TRUE(drain(rig.toAddin).isEmpty());
}

// A keychain that cannot forget: the account name is removed anyway, and the
// host only ever signs in with the account named there.
TEST(Commands, SignOutSticksEvenWhenTheKeychainKeepsThePassword) {
    struct StubbornKeychain : FakeKeychain {
        Result<void> remove(const QString &) override { return fail(Failed, QStringLiteral("refused")); }
    };
    CommandRig rig;
    StubbornKeychain stubborn;
    stubborn.entries["a@b.c"] = "derived";
    CommandTable table;
    auto [tx, rx] = TextChannel::create();
    const auto account =
        accountSession(rig.store, stubborn, rig.service.base() + "/account", tx, rig.events.emitter());
    Workers workers;
    registerCommands(
        table, MyState{rig.store, std::move(tx)},
        CommandDeps{*account, rig.events.emitter(), [&] { return rig.wd.file("appdata"); }, workers});
    ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
    bool answered = false;
    table.dispatch("sign_out", {}, CallContext{"main", {}},
                   [&](const CommandResult &r) { answered = r.ok(); });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(rig.store->read("email_or_phone").value(), std::nullopt);
    EXPECT_EQ(drain(rx), QStringList{"40"});
    workers.stop();
}

// The page's sign-in completion in one call: token, account, and the
// account's download counter started at "0" unless it already counts.
TEST(Commands, CompleteSignInStoresTheSignInAndStartsTheCounter) {
    CommandRig rig;
    secret("tok-SIGNIN-SECRET");
    ASSERT_TRUE(rig.store->write("downloaded_count-8", "5"));
    const std::pair<const char *, const char *> cases[] = {{"7", "0"}, {"8", "5"}};
    for (const auto &[accountId, count] : cases) {
        const auto r =
            rig.call("complete_sign_in", {{"token", "tok-SIGNIN-SECRET"}, {"accountId", accountId}});
        EXPECT_TRUE(r.ok) << accountId << " " << r.value.toString().toStdString();
        EXPECT_EQ(rig.store->read("token").value(), QByteArray("tok-SIGNIN-SECRET"));
        EXPECT_EQ(rig.store->read("accountId").value(), QByteArray(accountId));
        EXPECT_EQ(rig.store->read(QStringLiteral("downloaded_count-") + accountId).value(),
                  QByteArray(count));
        // The pages hear about both keys, as with set_store; the add-in hears
        // from the page itself.
        EXPECT_EQ(
            rig.events.take(),
            (QStringList{R"(get-store {"key":"token","value":"tok-SIGNIN-SECRET"})",
                         QStringLiteral(R"(get-store {"key":"accountId","value":"%1"})").arg(accountId)}));
        EXPECT_TRUE(drain(rig.toAddin).isEmpty());
    }
    EXPECT_EQ(rig.store->read("first_download_date-7").value(), std::nullopt);
}

// Signed in with a saved password, then "Clear login status": the add-in's
// login-status question answers "040", and still does after a restart.
TEST(Commands, ClearLoginStatusThenTheAddinHearsSignedOutAcrossARestart) {
    ScopedWorkDir data;
    const QString storePath = data.file("store");
    auto askLoginStatus = [](CommandRig &rig) {
        auto [otx, orx] = TextChannel::create();
        auto [itx, irx] = TextChannel::create();
        auto main = std::make_shared<FakeWindow>("main", nullptr);
        auto secondary = std::make_shared<FakeWindow>("secondary", nullptr);
        // A handler and a session of their own, reporting on their own queue.
        const auto account = accountSession(rig.store, rig.keychain, rig.service.base() + "/account", otx,
                                            rig.events.emitter());
        LinkHandler handler(std::move(irx), std::move(otx), rig.store, LinkHandler::Windows{main, secondary},
                            *account, rig.events.emitter());
        handler.handle("3");
        return drain(orx);
    };
    QMap<QString, QString> keychain;
    {
        CommandRig rig(storePath);
        rig.service.route = [](const HttpExchange &) {
            return FakeHttpServer::Answer{200, R"({"code":0,"data":{"token":"again"}})", 0};
        };
        ASSERT_TRUE(rig.call("complete_sign_in", {{"token", "tok-1"}, {"accountId", "7"}}).ok);
        ASSERT_TRUE(rig.call("set_password", {{"value", QJsonArray{"a@b.c", "derived"}}}).ok);
        ASSERT_TRUE(rig.call("delete_store", {{"key", "token"}}).ok);
        EXPECT_EQ(askLoginStatus(rig), QStringList{"40"});
        EXPECT_TRUE(rig.service.received.empty());
        keychain = rig.keychain.entries;
    }
    CommandRig restarted(storePath);
    restarted.keychain.entries = keychain;  // the keychain outlives the process too
    EXPECT_EQ(askLoginStatus(restarted), QStringList{"40"});
    EXPECT_TRUE(restarted.service.received.empty());
    EXPECT_EQ(restarted.store->read("accountId").value(), QByteArray("7"));
}

TEST(Commands, WindowIdAndLogging) {
    CommandRig rig;
    EXPECT_EQ(rig.call("get_window_id", {}, "main").value.toInt(), 0);
    EXPECT_EQ(rig.call("get_window_id", {}, "secondary").value.toInt(), 1);
    // "wxLogin" gets the same 1 as "secondary", so the id does not tell these two windows apart.
    EXPECT_EQ(rig.call("get_window_id", {}, "wxLogin").value.toInt(), 1);

    ScopedWorkDir logDir;
    lumora::log::Config c = lumora::log::builtinConfig();
    lumora::log::AppenderConfig f;
    f.kind = "file";
    f.path = logDir.file("cmd.log").toStdString();
    // Gives the line expected below: {l} is `info`, {t} is `lumora_l::commands`, {m} is `[App] x`,
    // made from scope and content, and {n} is the newline.
    f.pattern = lumora::log::translatePattern("{l} {t} {m}{n}");
    c.appenders["f"] = f;
    c.root.appenders = {"f"};
    lumora::log::install(c);
    EXPECT_TRUE(rig.call("tauri_log", {{"scope", "App"}, {"content", "x"}}).ok);
    restoreLogging();
    EXPECT_EQ(readFile(logDir.file("cmd.log")), QByteArray("info lumora_l::commands [App] x\n"));
}

// A slow account service holds up account work only: with more token checks
// waiting on it than there are threads, a store read and a file read still
// answer before any check does.
TEST(Commands, SlowTokenChecksNeverHoldUpStoreReadsOrFileReads) {
    CommandRig rig;
    PageGrants grants({rig.wd.file("lumora_store"), rig.store, [] { return QString(); }});
    addFiles(rig.table, rig.workers.files, grants);
    grants.grantOpened(rig.wd.file("notes.txt"), "main");
    ASSERT_TRUE(rig.store->write("token", "tok"));
    ASSERT_TRUE(rig.store->write("lang", "en"));
    QFile notes(rig.wd.file("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("hello");
    notes.close();
    rig.service.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"({"data":{"result":"True"}})", 1500};
    };

    std::mutex m;
    QStringList answers;
    auto answer = [&](const QString &what) {
        return [&, what](const CommandResult &) {
            std::lock_guard lock(m);
            answers << what;
        };
    };
    const int checks = std::max(4, QThread::idealThreadCount()) + 1;
    for (int i = 0; i < checks; ++i)
        rig.table.dispatch("get_store", {{"key", "token"}}, CallContext{"main", {}}, answer("token"));
    ASSERT_TRUE(waitUntil([&] { return !rig.service.received.empty(); }));
    rig.table.dispatch("get_store", {{"key", "lang"}}, CallContext{"main", {}}, answer("lang"));
    rig.table.dispatch("fs.readTextFile", {{"path", rig.wd.file("notes.txt")}}, CallContext{"main", {}},
                       answer("file"));
    ASSERT_TRUE(waitUntil(
        [&] {
            std::lock_guard lock(m);
            return answers.size() == checks + 2;
        },
        30000));
    const qsizetype firstToken = answers.indexOf("token");
    EXPECT_LT(answers.indexOf("lang"), firstToken) << answers.join(",").toStdString();
    EXPECT_LT(answers.indexOf("file"), firstToken) << answers.join(",").toStdString();
}
