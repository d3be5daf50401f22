#include "app/WindowHandle.h"
#include "fakes.h"
#include "link/AddinMessage.h"
#include "link/LinkHandler.h"
#include "logging/LogInstall.h"
#include "store/Store.h"
#include "test_support.h"

#include <QDate>
#include <QTimer>
#include <QWidget>

#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

struct HandlerRig {
    ScopedWorkDir wd;
    std::shared_ptr<Store> store = Store::open(wd.file("store")).value();
    QStringList journal;
    std::shared_ptr<FakeWindow> main = std::make_shared<FakeWindow>("main", &journal);
    std::shared_ptr<FakeWindow> secondary = std::make_shared<FakeWindow>("secondary", &journal);
    FakeKeychain keychain;
    EventLog events;
    // handle() runs on the test's thread and waits there for the service.
    FakeHttpServer service{FakeHttpServer::Threading::OwnThread};
    QueueReceiver toAddin;
    QueueReceiver inboundRx;
    QueueSender inboundTx;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<LinkHandler> handler;
    int programEnded = 0;

    HandlerRig() {
        auto [otx, orx] = TextChannel::create();
        auto [itx, irx] = TextChannel::create();
        toAddin = std::move(orx);
        inboundTx = std::move(itx);
        account = accountSession(store, keychain, service.base() + "/account", otx, events.emitter());
        handler = std::make_unique<LinkHandler>(
            std::move(irx), std::move(otx), store,
            LinkHandler::Windows{main, secondary, [this] { ++programEnded; }}, *account, events.emitter());
    }
    QByteArray get(const char *key) { return store->read(key).value().value_or(QByteArray()); }
    bool has(const char *key) { return store->read(key).valueOr(std::nullopt).has_value(); }
};

// What `f` writes to the log, as "level message" lines.
QString captureLog(const std::function<void()> &f) {
    ScopedWorkDir logDir;
    log::Config c = log::builtinConfig();
    log::AppenderConfig file;
    file.kind = "file";
    file.path = logDir.file("handler.log").toStdString();
    file.pattern = log::translatePattern("{l} {m}{n}");
    c.appenders["f"] = file;
    // The root logger writes to this one file only, so the text read back holds what was logged
    // while f ran.
    c.root.appenders = {"f"};
    log::install(c);
    f();
    // Logging is restored before the file is read and before logDir goes out of scope, so the log
    // configuration does not outlive the folder it writes to.
    restoreLogging();
    return QString::fromUtf8(readFile(logDir.file("handler.log")));
}

// Returns what f prints to standard output, which is separate from the log. GoogleTest allows one
// stdout capture at a time, so calls must not be nested.
QString capture(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    return QString::fromStdString(testing::internal::GetCapturedStdout());
}

}  // namespace

// No second character or "0" means main, "1" means secondary, and another character touches no
// window but is printed back. The é case takes two bytes in UTF-8, so it shows that a whole
// character is taken, not a byte.
TEST(LinkHandler, ShowSelectsTheWindowByItsSecondCharacterOnly) {
    struct Case {
        QString msg;
        QStringList ops;
        const char *prints;
    };
    const QStringList showMain{"main.reveal"};
    const Case cases[] = {
        {"0", showMain, nullptr},
        {"00", showMain, nullptr},
        {"00junk", showMain, nullptr},
        {"01", {"secondary.reveal"}, nullptr},
        {"02", {}, "Ignored SHOW_WINDOW with arg: 2"},
        {QString::fromUtf8("0é"), {}, "Ignored SHOW_WINDOW with arg: é"},
    };
    for (const Case &c : cases) {
        HandlerRig rig;
        const QString out = capture([&] { rig.handler->handle(c.msg); });
        EXPECT_EQ(rig.journal, c.ops) << c.msg.toStdString();
        // A null prints leaves the output unchecked; it does not demand silence.
        if (c.prints) {
            EXPECT_TRUE(out.contains(QString::fromUtf8(c.prints))) << out.toStdString();
        }
    }
}

// The fake reports only the show step as failed, so one of the three possible warnings may appear.
// The journal holds a single entry because the three steps are one reveal() call.
TEST(LinkHandler, AFailedRevealStepIsLoggedAndTheOthersStillRun) {
    HandlerRig rig;
    rig.main->failShow = true;
    const QString log = captureLog([&] { rig.handler->handle("0"); });
    EXPECT_EQ(rig.journal, QStringList{"main.reveal"});
    EXPECT_TRUE(log.contains("warning show window error")) << log.toStdString();
    EXPECT_FALSE(log.contains("unminimize window error")) << log.toStdString();
    EXPECT_FALSE(log.contains("focus window error")) << log.toStdString();
}

TEST(LinkHandler, WindowCommands) {
    HandlerRig rig;
    // The fake windows start hidden. Without this line "8" would find no visible window to
    // minimise.
    rig.main->visible = true;
    rig.handler->handle("8");  // only the visible main window is minimised
    rig.handler->handle("9");
    rig.handler->handle("1");
    rig.handler->handle("2");
    rig.handler->handle("7");  // window handle: no reaction
    rig.handler->handle("");
    rig.handler->handle("z");
    // Seven entries come from four commands: "8" gives one, while "9", "1" and "2" give two each,
    // main before secondary. "7", the empty text and "z" add nothing.
    EXPECT_EQ(rig.journal, (QStringList{"main.minimize", "main.unminimize", "secondary.unminimize",
                                        "main.hide", "secondary.hide", "main.close", "secondary.close"}));
    EXPECT_EQ(rig.programEnded, 1) << "the add-in's quit ends the program";
    EXPECT_TRUE(drain(rig.toAddin).isEmpty());
}

TEST(LinkHandler, LanguageIsStoredOnlyForExactCodes) {
    const std::pair<const char *, const char *> cases[] = {
        {"5zh", "zh"}, {"5en", "en"}, {"5fr", nullptr}, {"5zhx", nullptr}, {"5", nullptr}};
    for (const auto &[msg, stored] : cases) {
        // A new rig for each case, so a language stored by one case cannot satisfy or spoil the
        // next.
        HandlerRig rig;
        rig.handler->handle(msg);
        if (stored)
            EXPECT_EQ(rig.get("lang"), QByteArray(stored)) << msg;
        else
            EXPECT_FALSE(rig.has("lang")) << msg;
        EXPECT_TRUE(rig.events.take().isEmpty());  // pages are not told
    }
}

TEST(LinkHandler, GetStoreAnswersPresentKeysOnly) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("tools", "101010"));
    ASSERT_TRUE(rig.store->write("", "empty-key"));
    ASSERT_TRUE(rig.store->write("token", "tok-SECRET-1"));
    secret("tok-SECRET-1");
    ASSERT_TRUE(rig.store->writeBytes("bad", QByteArray("\xff\xfe", 2)));
    rig.handler->handle("6tools");
    rig.handler->handle("6absent");
    rig.handler->handle("6");
    rig.handler->handle("6bad");
    rig.handler->handle("6token");
    EXPECT_EQ(drain(rig.toAddin), (QStringList{"101010", "empty-key", "tok-SECRET-1"}));
}

TEST(LinkHandler, AppTypeAndNoticesToPages) {
    HandlerRig rig;
    rig.handler->handle("Twps");
    EXPECT_EQ(rig.get("app_type"), QByteArray("wps"));
    rig.handler->handle("a");
    rig.handler->handle("w");
    rig.handler->handle("s");
    rig.handler->handle("U");
    // The payloads are plain strings, which the event log writes without quotes, so an entry is
    // the event name, a space and the text.
    EXPECT_EQ(rig.events.take(),
              (QStringList{"confirm_download The material is successfully inserted into powerpoint",
                           "wait_previous_download Previous download not finished yet, please wait a second.",
                           "select_slide Please select a slide to continue the download",
                           "show_profile_window P1"}));
}

TEST(LinkHandler, DownloadCounter) {
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    struct Case {
        const char *msg;
        const char *accountId;  // null: absent
        const char *count;      // null: absent
        const char *wantCount;  // null: unchanged / absent
        bool wantDate;
        const char *says;
    };
    const Case cases[] = {
        {"k1", "42", "0", "1", true, "First download of today, set count to 1"},
        {"k1", "42", "6", "7", false, "Set count to 7"},
        {"k1", "42", nullptr, nullptr, false, "Downloaded count is empty"},
        {"k1", "42", "seven", "seven", false, "Value can't be converted to integer-32"},
        {"k1", "42", "2147483647", "2147483647", false, "Value can't be converted to integer-32"},
        {"k1", "42", " 5", " 5", false, "Value can't be converted to integer-32"},
        {"k1", "42", "5 ", "5 ", false, "Value can't be converted to integer-32"},
        {"k1", "42", "", "", false, "Value can't be converted to integer-32"},
        {"k1", "42", "-1", "0", false, "Set count to 0"},
        {"k0", "42", "3", "3", false, "Today is "},
        {"k", "42", "3", "3", false, nullptr},
        {"k1", nullptr, "3", "3", false, "Account id is empty"},
    };
    for (const Case &c : cases) {
        HandlerRig rig;
        if (c.accountId) {
            ASSERT_TRUE(rig.store->write("accountId", c.accountId));
        }
        if (c.count) {
            ASSERT_TRUE(rig.store->write("downloaded_count-42", c.count));
        }
        const QString out = capture([&] { rig.handler->handle(c.msg); });
        if (c.wantCount)
            EXPECT_EQ(rig.get("downloaded_count-42"), QByteArray(c.wantCount))
                << c.msg << " " << (c.count ? c.count : "-");
        else
            EXPECT_FALSE(rig.has("downloaded_count-42")) << c.msg;
        EXPECT_EQ(rig.has("first_download_date-42"), c.wantDate) << c.msg;
        if (c.wantDate) {
            EXPECT_EQ(rig.get("first_download_date-42"), today.toUtf8());
        }
        if (c.says) {
            EXPECT_TRUE(out.contains(c.says)) << c.msg << ": " << out.toStdString();
        }
        if (QByteArray(c.msg) == "k0") {
            EXPECT_TRUE(out.contains("count_account is downloaded_count-42"));
        }
        if (QByteArray(c.msg) == "k") {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
    }
}

TEST(LinkHandler, SignOutInOrder) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("token", "t"));
    ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
    rig.keychain.entries["a@b.c"] = "derived";
    rig.main->visible = true;
    rig.handler->handle("4");
    EXPECT_TRUE(rig.keychain.entries.isEmpty());
    EXPECT_EQ(rig.journal, QStringList{"main.hide"});
    EXPECT_FALSE(rig.has("token"));
    EXPECT_FALSE(rig.has("email_or_phone"));
    EXPECT_EQ(drain(rig.toAddin), QStringList{"40"});
    EXPECT_EQ(rig.events.take(), QStringList{R"(logout {"message":"You are logged out"})"});
}

// After the add-in's sign-out nothing signs the user back in: the next "3"
// answers "040" without asking the service.
TEST(LinkHandler, SignOutSticksForTheNextLoginStatus) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("token", "t"));
    ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
    rig.keychain.entries["a@b.c"] = "derived";
    rig.service.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"({"code":0,"data":{"token":"again"}})", 0};
    };
    rig.handler->handle("4");
    EXPECT_EQ(drain(rig.toAddin), QStringList{"40"});
    rig.handler->handle("3");
    EXPECT_EQ(drain(rig.toAddin), QStringList{"40"});
    EXPECT_TRUE(rig.service.received.empty());
    EXPECT_FALSE(rig.has("token"));
}

// The login-status flows against a local account service.
TEST(LinkHandler, LoginStatus) {
    struct Case {
        const char *name;
        const char *token;    // stored token, null: none
        const char *account;  // stored email_or_phone, null: none
        int status;
        QByteArray body;
        QStringList sent;
        bool tokenKept;
        bool logout;
        const char *storedToken;  // after the flow
    };
    const Case cases[] = {
        {"no token, no account", nullptr, nullptr, 200, "", {"40"}, false, true, nullptr},
        {"token accepted",
         "good",
         nullptr,
         200,
         R"({"code":0,"data":{"result":"True"}})",
         {"41"},
         true,
         false,
         "good"},
        {"token refused",
         "stale",
         nullptr,
         200,
         R"({"code":0,"data":{"result":"False"}})",
         {"40"},
         false,
         false,
         nullptr},
        {"boolean false",
         "stale",
         nullptr,
         200,
         R"({"code":0,"data":{"result":false}})",
         {"40"},
         false,
         false,
         nullptr},
        // No answer of the service's own: nothing said about the token.
        {"reply not JSON", "odd", nullptr, 200, "<html>", {}, true, false, "odd"},
        {"gateway error", "kept", nullptr, 502, "<html>Bad Gateway</html>", {}, true, false, "kept"},
        {"no data.result", "kept", nullptr, 200, R"({"code":0,"data":{}})", {}, true, false, "kept"},
        {"saved account signs in (envelope)",
         nullptr,
         "a@b.c",
         200,
         R"({"code":0,"message":"ok","data":{"token":"fresh-1","accountId":"7"}})",
         {"40"},
         false,
         false,
         "fresh-1"},
        {"saved account signs in (flat)",
         nullptr,
         "a@b.c",
         200,
         R"({"token":"fresh-2"})",
         {"40"},
         false,
         false,
         "fresh-2"},
        {"saved account refused",
         nullptr,
         "a@b.c",
         401,
         R"({"code":1,"message":"Wrong password"})",
         {"40"},
         false,
         false,
         nullptr},
    };
    for (const Case &c : cases) {
        HandlerRig rig;
        if (c.token) {
            ASSERT_TRUE(rig.store->write("token", c.token));
        }
        if (c.account) {
            ASSERT_TRUE(rig.store->write("email_or_phone", c.account));
            rig.keychain.entries[c.account] = "derived-SECRET";
            secret("derived-SECRET");
        }
        rig.service.route = [&](const HttpExchange &) { return FakeHttpServer::Answer{c.status, c.body, 0}; };
        rig.handler->handle("3");
        EXPECT_EQ(drain(rig.toAddin), c.sent) << c.name;
        const QStringList ev = rig.events.take();
        EXPECT_EQ(ev.size(), c.logout ? 1 : 0) << c.name;
        if (c.storedToken)
            EXPECT_EQ(rig.get("token"), QByteArray(c.storedToken)) << c.name;
        else
            EXPECT_FALSE(rig.has("token")) << c.name;
        if (c.account) {
            ASSERT_EQ(rig.service.received.size(), 1u) << c.name;
            const auto &ex = rig.service.received[0];
            EXPECT_EQ(ex.method, QByteArray("POST"));
            EXPECT_EQ(ex.target, QByteArray("/account/accounts/native_login?version=v2"));
            const QJsonObject sentBody = QJsonDocument::fromJson(ex.body).object();
            EXPECT_EQ(sentBody.value("email_or_phone").toString(), QStringLiteral("a@b.c"));
            EXPECT_EQ(sentBody.value("password").toString(), QStringLiteral("derived-SECRET"));
        } else if (c.token) {
            ASSERT_EQ(rig.service.received.size(), 1u) << c.name;
            EXPECT_EQ(rig.service.received[0].target,
                      QByteArray("/account/accounts/quick_verify_token?token=") + c.token);
        }
    }
}

TEST(LinkHandler, TooManyRequestsPrintsBothAndStillParses) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("email_or_phone", "a@b.c"));
    rig.keychain.entries["a@b.c"] = "derived";
    rig.service.route = [](const HttpExchange &) { return FakeHttpServer::Answer{429, "not json", 0}; };
    const QString out = capture([&] { rig.handler->handle("3"); });
    EXPECT_TRUE(out.contains("Too many requests"));
    EXPECT_TRUE(out.contains("Wrong password"));
    EXPECT_TRUE(out.contains("Failed to parse the sign-in reply")) << out.toStdString();
    EXPECT_FALSE(rig.has("token"));
}

TEST(LinkHandler, TokenIsPercentEncodedInTheCheck) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("token", "a&b=c d"));
    rig.service.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"({"data":{"result":"True"}})", 0};
    };
    rig.handler->handle("3");
    ASSERT_EQ(rig.service.received.size(), 1u);
    EXPECT_EQ(rig.service.received[0].target,
              QByteArray("/account/accounts/quick_verify_token?token=a%26b%3Dc%20d"));
}

// One message at a time: a slow token check holds back the hide after it.
TEST(LinkHandler, MessagesAreHandledOneAtATimeInOrder) {
    HandlerRig rig;
    ASSERT_TRUE(rig.store->write("token", "slow"));
    QStringList whileChecking{"not looked"};
    rig.service.route = [&](const HttpExchange &) {
        // Just before the answer goes out, the hide must still be waiting.
        QTimer::singleShot(600, [&] { whileChecking = rig.journal; });
        return FakeHttpServer::Answer{200, R"({"data":{"result":"True"}})", 700};
    };
    // The handler thread blocks on its request; the service answers from
    // a thread of its own.
    rig.handler->start();
    ASSERT_TRUE(rig.inboundTx.send("3"));
    ASSERT_TRUE(rig.inboundTx.send("1"));
    QStringList sent;
    ASSERT_TRUE(waitUntil([&] {
        sent << drain(rig.toAddin);
        return !sent.isEmpty();
    }));
    EXPECT_EQ(sent, QStringList{"41"});
    ASSERT_TRUE(waitUntil([&] { return rig.journal.size() == 2; }));
    EXPECT_TRUE(whileChecking.isEmpty()) << whileChecking.join(",").toStdString();
    EXPECT_EQ(rig.journal, (QStringList{"main.hide", "secondary.hide"}));
    rig.inboundTx = QueueSender();  // closes the inbound queue
    rig.handler->stop();
}

// The add-in's texts as the host reads them, malformed ones included.
TEST(AddinMessage, DecodesEveryCommandAndIgnoresTheRest) {
    using K = AddinMessage::Kind;
    // text holds the argument of the kinds that carry one and is empty for the rest; completed is
    // true only for a "k" followed by "1".
    struct Case {
        QString wire;
        AddinMessage want;
    };
    // Kinds differ in how they treat extra text. "00junk" and "k10" are read by their second
    // character, "5zhx" is refused because the code must match exactly, and "6" and "T" keep the
    // whole rest, even when empty. The emoji after "0" takes two UTF-16 units in a QString; both
    // must be returned and the "x" after them dropped.
    const Case cases[] = {
        {"0", {K::ShowMain, {}, false}},
        {"00", {K::ShowMain, {}, false}},
        {"00junk", {K::ShowMain, {}, false}},
        {"01", {K::ShowSecondary, {}, false}},
        {"011", {K::ShowSecondary, {}, false}},
        {"02", {K::ShowUnknownWindow, "2", false}},
        {QString::fromUtf8("0\xf0\x9f\x98\x80x"),
         {K::ShowUnknownWindow, QString::fromUtf8("\xf0\x9f\x98\x80"), false}},
        {"1", {K::Hide, {}, false}},
        {"1/online_material", {K::Hide, {}, false}},  // the host reads no route
        {"2", {K::Quit, {}, false}},
        {"3", {K::LoginStatus, {}, false}},
        {"4", {K::Logout, {}, false}},
        {"5zh", {K::SetLanguage, "zh", false}},
        {"5en", {K::SetLanguage, "en", false}},
        {"5fr", {K::Ignored, {}, false}},
        {"5zhx", {K::Ignored, {}, false}},
        {"5", {K::Ignored, {}, false}},
        {"6token", {K::GetStore, "token", false}},
        {"6", {K::GetStore, "", false}},
        {"6a,b c", {K::GetStore, "a,b c", false}},
        {"7", {K::Ignored, {}, false}},
        {"8", {K::Minimize, {}, false}},
        {"9", {K::Restore, {}, false}},
        {"a", {K::ConfirmDownload, {}, false}},
        {"w", {K::WaitPreviousDownload, {}, false}},
        {"s", {K::SelectSlide, {}, false}},
        {"U", {K::ShowProfileWindow, {}, false}},
        {"u", {K::Ignored, {}, false}},
        {"Twps", {K::AppType, "wps", false}},
        {"T", {K::AppType, "", false}},
        {"k1", {K::DownloadEnded, {}, true}},
        {"k10", {K::DownloadEnded, {}, true}},
        {"k0", {K::DownloadEnded, {}, false}},
        {"k", {K::Ignored, {}, false}},
        {"", {K::Ignored, {}, false}},
        {"z", {K::Ignored, {}, false}},
        {QString::fromUtf8("\xf0\x9f\x98\x80"), {K::Ignored, {}, false}},
        {QString(QChar(0xD800)), {K::Ignored, {}, false}},  // a lone surrogate
        {QString(QChar(0)) + "3", {K::Ignored, {}, false}},
    };
    for (const Case &c : cases) {
        const AddinMessage got = decodeAddinMessage(c.wire);
        // Compared as integers so that a failure prints the two kinds as readable numbers.
        EXPECT_EQ(int(got.kind), int(c.want.kind)) << c.wire.toStdString();
        EXPECT_EQ(got.text, c.want.text) << c.wire.toStdString();
        EXPECT_EQ(got.completed, c.want.completed) << c.wire.toStdString();
    }
}

// The link's reveal, from the link handler's thread: shown, no longer
// minimised, in one hop; once the window is gone every step reports failure.
TEST(WindowHandle, RevealBringsAHiddenMinimisedWindowBackFromAnotherThread) {
    auto *widget = new QWidget;
    widget->showMinimized();
    // Hiding keeps the minimised state, so the window starts with both conditions that reveal()
    // has to undo; the assertion below confirms this.
    widget->hide();
    ASSERT_TRUE(widget->isMinimized());
    WindowHandle handle(widget);
    // Widgets may be used only on the GUI thread, which is this one, so reveal() needs this thread
    // to process events. Waiting with waitUntil() lets it do so; calling join() at once would
    // block the thread that the call depends on.
    auto fromLinkThread = [&] {
        WindowControl::Revealed got;
        std::atomic_bool done{false};
        std::thread t([&] {
            // got is not atomic: it is written before done is set and read after join(), so the
            // two threads do not touch it at the same time.
            got = handle.reveal();
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done.load(); }));
        t.join();
        return got;
    };
    const WindowControl::Revealed first = fromLinkThread();
    EXPECT_TRUE(first.shown && first.unminimized && first.focused);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(widget->isMinimized());

    // Deleted on its own thread while no reveal is running; the handle stays in use and must
    // notice that its widget is gone.
    delete widget;
    const WindowControl::Revealed gone = fromLinkThread();
    EXPECT_FALSE(gone.shown || gone.unminimized || gone.focused);
}
