// Who is signed in, as the add-in's messages and the page commands change it
// together: one program's link handler and commands over one store, one
// keychain and a local account service whose answers a test can hold back
// until it has acted.

#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "fakes.h"
#include "link/LinkHandler.h"
#include "store/Store.h"
#include "test_support.h"

#include <QJsonArray>

#include <atomic>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

const QByteArray Accepted = R"({"code":0,"data":{"result":"True"}})";
const QByteArray Refused = R"({"code":0,"data":{"result":"False"}})";

struct SessionRig {
    ScopedWorkDir wd;
    std::shared_ptr<Store> store = Store::open(wd.file("store")).value();
    FakeKeychain keychain;
    EventLog events;
    FakeHttpServer service;
    QueueReceiver toAddin;
    QueueSender inbound;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<LinkHandler> handler;
    CommandTable table;
    Workers workers;  // joined first: its work uses everything above

    SessionRig() {
        auto [otx, orx] = TextChannel::create();
        auto [itx, irx] = TextChannel::create();
        toAddin = std::move(orx);
        inbound = std::move(itx);
        const QString base = service.base() + "/account";
        account = accountSession(store, keychain, base, otx, events.emitter());
        auto quiet = std::make_shared<FakeWindow>("w", nullptr);
        handler = std::make_unique<LinkHandler>(
            std::move(irx), otx, store, LinkHandler::Windows{quiet, quiet}, *account, events.emitter());
        registerCommands(
            table, MyState{store, otx},
            CommandDeps{*account, events.emitter(), [this] { return wd.file("appdata"); }, workers});
        handler->start();
    }
    ~SessionRig() {
        service.release();
        inbound = QueueSender();
        handler->stop();
        workers.stop();
    }

    struct Answer {
        std::atomic_bool done{false};
        bool ok = false;
        QJsonValue value;
    };
    // Starts a page call; its answer arrives in the returned record.
    std::shared_ptr<Answer> start(const QString &name, const QJsonObject &args) {
        auto answer = std::make_shared<Answer>();
        table.dispatch(name, args, CallContext{"main", {}}, [answer](const CommandResult &r) {
            answer->ok = r.ok();
            answer->value = pageValue(r);
            answer->done = true;
        });
        return answer;
    }
    std::shared_ptr<Answer> call(const QString &name, const QJsonObject &args) {
        auto answer = start(name, args);
        EXPECT_TRUE(waitUntil([&] { return answer->done.load(); })) << name.toStdString();
        return answer;
    }
    // Sends the add-in's message and waits until the handler has finished it
    // (and with it every message before it).
    void addin(const QString &message) {
        ASSERT_TRUE(inbound.send(message));
        const QString marker = QStringLiteral("T%1").arg(++markers);
        ASSERT_TRUE(inbound.send(marker));
        ASSERT_TRUE(waitUntil(
            [&] { return store->read("app_type").valueOr(std::nullopt) == marker.mid(1).toUtf8(); }));
    }
    void sendFromAddin(const QString &message) { ASSERT_TRUE(inbound.send(message)); }
    void waitForHeld(int n) {
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == n; })) << service.heldCount();
    }
    QByteArray get(const char *key) { return store->read(key).value().value_or(QByteArray()); }
    bool has(const char *key) { return store->read(key).valueOr(std::nullopt).has_value(); }
    QStringList sent() {
        QStringList out;
        while (auto t = toAddin.tryReceive()) out << t.value().text;
        return out;
    }
    int markers = 0;
};

const QJsonObject SignInB{{"token", "tok-B"}, {"accountId", "2002"}, {"emailOrPhone", "b@x.y"}};

}  // namespace

// A token check whose answer arrives after a newer sign-in or sign-out
// changes nothing: the newer sign-in's token stays, and the add-in hears
// nothing from the old check. The check is started by the add-in's "3" and
// by a page's get_store of "token"; the answer is a refusal or an acceptance.
TEST(AccountSession, ALateTokenCheckChangesNothing) {
    struct Case {
        const char *startedBy;  // "3" or "get_store"
        const char *then;       // "complete_sign_in" or "sign_out"
        QByteArray verdict;
    };
    const Case cases[] = {
        {"3", "complete_sign_in", Refused},         {"3", "complete_sign_in", Accepted},
        {"get_store", "complete_sign_in", Refused}, {"3", "sign_out", Accepted},
        {"get_store", "sign_out", Accepted},        {"3", "sign_out", Refused},
    };
    for (const Case &c : cases) {
        const std::string name = std::string(c.startedBy) + " then " + c.then + " " + c.verdict.toStdString();
        SessionRig rig;
        ASSERT_TRUE(rig.store->write("token", "tok-A"));
        rig.service.route = [&](const HttpExchange &) {
            return FakeHttpServer::Answer{200, c.verdict, 0, "application/json", true};
        };
        std::shared_ptr<SessionRig::Answer> read;
        if (QByteArray(c.startedBy) == "3")
            rig.sendFromAddin("3");
        else
            read = rig.start("get_store", {{"key", "token"}});
        rig.waitForHeld(1);

        const bool signIn = QByteArray(c.then) == "complete_sign_in";
        ASSERT_TRUE(rig.call(c.then, signIn ? SignInB : QJsonObject{})->ok) << name;
        const QStringList byTheAction = rig.sent();
        rig.service.release();
        if (read) {
            ASSERT_TRUE(waitUntil([&] { return read->done.load(); })) << name;
            // What the store holds now, not the token that was checked.
            EXPECT_EQ(read->value.toString(), signIn ? QStringLiteral("tok-B") : QString()) << name;
        }
        rig.addin("5en");  // the handler is done with everything before

        if (signIn)
            EXPECT_EQ(rig.get("token"), QByteArray("tok-B")) << name;
        else
            EXPECT_FALSE(rig.has("token")) << name;
        EXPECT_EQ(byTheAction, signIn ? QStringList{} : QStringList{"40"}) << name;
        EXPECT_EQ(rig.sent(), QStringList{}) << name << ": the old check reported";
    }
}

// A sign-in with the saved password still waiting for the service when the
// user signs out (or signs in on a page) stores nothing afterwards.
TEST(AccountSession, ALateSavedPasswordSignInStoresNothing) {
    for (const char *then : {"sign_out", "complete_sign_in"}) {
        SessionRig rig;
        ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
        rig.keychain.entries["a@b.c"] = "derived-A";
        rig.service.route = [](const HttpExchange &) {
            return FakeHttpServer::Answer{200, R"({"token":"tok-again","accountId":"1001"})", 0,
                                          "application/json", true};
        };
        rig.sendFromAddin("3");
        rig.waitForHeld(1);
        const bool signIn = QByteArray(then) == "complete_sign_in";
        ASSERT_TRUE(rig.call(then, signIn ? SignInB : QJsonObject{})->ok) << then;
        rig.service.release();
        rig.addin("5en");

        if (signIn) {
            EXPECT_EQ(rig.get("token"), QByteArray("tok-B")) << then;
            EXPECT_EQ(rig.get("accountId"), QByteArray("2002")) << then;
        } else {
            EXPECT_FALSE(rig.has("token")) << then << ": signed in again after the sign-out";
            EXPECT_FALSE(rig.has("accountId")) << then;
        }
        // The next question is answered from what the newer action left.
        rig.service.route = [](const HttpExchange &) {
            return FakeHttpServer::Answer{200, R"({"code":0,"data":{"result":"True"}})", 0};
        };
        rig.sent();
        rig.addin("3");
        EXPECT_EQ(rig.sent(), signIn ? QStringList{"41"} : QStringList{"40"}) << then;
    }
}

// get_store of "token" answers what the store holds once its own check is
// done: a refused token is not handed to the page. No answer of the
// service's own (a gateway's 502 page, a body that is not JSON) leaves the
// token as it was, stored and answered, with nothing reported.
TEST(AccountSession, GetStoreOfTokenAnswersWhatTheCheckLeft) {
    struct Case {
        const char *name;
        int status;
        QByteArray body;
        QByteArray contentType;
        const char *answered;
        QStringList sent;
    };
    const Case cases[] = {
        {"accepted", 200, Accepted, "application/json", "tok-A", {"41"}},
        {"refused", 200, Refused, "application/json", "", {"40"}},
        {"gateway error page", 502, "<html><body>Bad Gateway</body></html>", "text/html", "tok-A", {}},
        {"service unavailable, JSON", 503, Refused, "application/json", "tok-A", {}},
        {"not JSON", 200, "<html>", "text/html", "tok-A", {}},
    };
    for (const Case &c : cases) {
        SessionRig rig;
        ASSERT_TRUE(rig.store->write("token", "tok-A"));
        rig.service.route = [&](const HttpExchange &) {
            return FakeHttpServer::Answer{c.status, c.body, 0, c.contentType};
        };
        const auto read = rig.call("get_store", {{"key", "token"}});
        EXPECT_TRUE(read->ok) << c.name;
        EXPECT_EQ(read->value.toString(), QString::fromUtf8(c.answered)) << c.name;
        EXPECT_EQ(rig.has("token"), QByteArray(c.answered) == "tok-A") << c.name;
        EXPECT_EQ(rig.sent(), c.sent) << c.name;
        EXPECT_EQ(rig.events.take(), QStringList{}) << c.name;
    }
}

// A sign-in on a page that is not the saved account's forgets that saved
// credential, keychain entry and "email_or_phone"; the saved account's own
// sign-in keeps it.
TEST(AccountSession, APageSignInForgetsAnotherAccountsSavedPassword) {
    struct Case {
        const char *name;
        QJsonObject signIn;
        bool kept;
    };
    const Case cases[] = {
        {"code sign-in of another account", SignInB, false},
        {"WeChat sign-in (no account name)", {{"token", "tok-B"}, {"accountId", "2002"}}, false},
        {"the saved account itself",
         {{"token", "tok-A2"}, {"accountId", "1001"}, {"emailOrPhone", "a@b.c"}},
         true},
    };
    for (const Case &c : cases) {
        SessionRig rig;
        ASSERT_TRUE(rig.call("set_password", {{"value", QJsonArray{"a@b.c", "derived-A"}}})->ok);
        ASSERT_TRUE(rig.call("complete_sign_in", c.signIn)->ok) << c.name;
        EXPECT_EQ(rig.keychain.entries.contains("a@b.c"), c.kept) << c.name;
        EXPECT_EQ(rig.has("email_or_phone"), c.kept) << c.name;
    }
}

// The sequence seen in use: A signs in with a password (saved), B signs in
// with a code, B's token is revoked. The add-in's questions then find B
// signed out, and nothing signs A in under B's account id.
TEST(AccountSession, TheSecondAccountIsNeverSignedInAsTheFirst) {
    SessionRig rig;
    ASSERT_TRUE(
        rig.call("complete_sign_in", {{"token", "tok-A"}, {"accountId", "1001"}, {"emailOrPhone", "a@b.c"}})
            ->ok);
    ASSERT_TRUE(rig.call("set_password", {{"value", QJsonArray{"a@b.c", "derived-A"}}})->ok);
    ASSERT_TRUE(rig.call("complete_sign_in", SignInB)->ok);
    int signIns = 0;
    rig.service.route = [&](const HttpExchange &ex) {
        if (ex.target.contains("native_login")) {
            ++signIns;
            return FakeHttpServer::Answer{200, R"({"token":"tok-A-again","accountId":"1001"})", 0};
        }
        return FakeHttpServer::Answer{200, ex.target.endsWith("tok-B") ? Refused : Accepted, 0};
    };
    rig.sent();
    rig.addin("3");
    rig.addin("3");
    rig.addin("3");
    EXPECT_EQ(rig.sent(), (QStringList{"40", "40", "40"}));
    EXPECT_EQ(signIns, 0);
    EXPECT_FALSE(rig.has("token"));
}

// The sign-in with the saved password stores the account id the service
// answers with, and starts that account's download counter.
TEST(AccountSession, ASavedPasswordSignInStoresTheAccountItSignedIn) {
    const std::pair<const char *, QByteArray> replies[] = {
        {"flat", R"({"token":"tok-1","accountId":"1001"})"},
        {"envelope, numeric id", R"({"code":0,"data":{"token":"tok-1","accountId":1001}})"},
    };
    for (const auto &[name, reply] : replies) {
        SessionRig rig;
        ASSERT_TRUE(rig.store->write("accountId", "2002"));  // someone before
        ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
        rig.keychain.entries["a@b.c"] = "derived-A";
        rig.service.route = [&](const HttpExchange &) { return FakeHttpServer::Answer{200, reply, 0}; };
        rig.addin("3");
        EXPECT_EQ(rig.get("token"), QByteArray("tok-1")) << name;
        EXPECT_EQ(rig.get("accountId"), QByteArray("1001")) << name;
        EXPECT_EQ(rig.get("downloaded_count-1001"), QByteArray("0")) << name;
    }
}
