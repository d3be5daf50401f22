// Fault runs against the real host (make faults; not part of make test):
// killed at random moments while pages write, flooded by the add-in, and let
// down by the account service. Each run prints its figures.

#include "host_process.h"
#include "store/Store.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

int setting(const char *name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// The add-in: tells the host's connection (greeting "23") from the pages'
// ("21") and records what the host sends.
struct Addin {
    QWebSocketServer server{QStringLiteral("addin"), QWebSocketServer::NonSecureMode};
    QWebSocket *host = nullptr;
    QStringList fromHost;

    Addin() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *ws = server.nextPendingConnection()) {
                QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [this, ws](const QString &text) {
                    if (text == QLatin1String("23"))
                        host = ws;
                    else if (ws == host)
                        fromHost << text;
                });
            }
        });
    }
    QString port() const { return QString::number(server.serverPort()); }
    qsizetype count(const QString &text) const { return fromHost.count(text); }
};

// The account service in a given mood.
class AccountService : public QObject {
public:
    enum class Mood { Fine, Silent, Garbage, HangUp };
    Mood mood = Mood::Fine;
    int requests = 0;

    AccountService() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n") || s->property("seen").toBool()) return;
                    s->setProperty("seen", true);
                    ++requests;
                    answer(s);
                });
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/account").arg(server_.serverPort()); }

private:
    void answer(QTcpSocket *s) {
        switch (mood) {
        case Mood::Fine: {
            const QByteArray body = R"({"code":0,"data":{"result":"True"}})";
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
            break;
        }
        case Mood::Silent: break;  // takes the request, never answers
        case Mood::Garbage:
            if (requests % 2)
                s->write("HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\n\x00\xff{]\x7f!");
            else
                s->write("\x16\x03\x01 not even HTTP \xff\xfe\r\n\r\n");
            s->disconnectFromHost();
            break;
        case Mood::HangUp:
            s->write(
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                "400\r\n\r\n{\"code\":0,\"da");
            s->flush();
            s->abort();
            break;
        }
    }
    QTcpServer server_;
};

// How long a page waits for an answer to `command`; -1 when none came.
qint64 answerTime(PageSession &page, const QString &command, const QJsonObject &args) {
    QElapsedTimer t;
    t.start();
    const QJsonValue r = callHost(page, command, args, 20000);
    return r.isObject() && r.toObject().value("ok").toBool() ? t.elapsed() : -1;
}

}  // namespace

// 100 cycles (LUMORA_FAULT_CYCLES): the host starts on the same store, a page
// writes through set_store until the host is killed with SIGKILL at a random
// moment, and the next start must read back every write that was answered.
TEST(Faults, KilledAtRandomLosesNoAcknowledgedWrite) {
    const int cycles = setting("LUMORA_FAULT_CYCLES", 100);
    const unsigned seed = unsigned(setting("LUMORA_FAULT_SEED", int(std::random_device{}() % 1000000 + 1)));
    std::mt19937 random(seed);
    ScopedWorkDir wd;
    std::map<QString, QString> acknowledged;
    QStringList lastCycle;
    long writes = 0, lost = 0, checked = 0;

    auto verify = [&](PageSession &page, const QStringList &keys) {
        if (keys.isEmpty()) return;
        const QJsonValue values = page.evaluate(
            QStringLiteral("Promise.all(%1.map((k) => window.__call('get_store', JSON.stringify({key: k}))))"
                           ".then((rs) => rs.map((r) => r.result))")
                .arg(QString::fromUtf8(
                    QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact))),
            30000);
        ASSERT_TRUE(values.isArray()) << "the restarted host did not answer the reads";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            ++checked;
            if (values.toArray().at(i).toString() != acknowledged.at(keys[i])) {
                ++lost;
                ADD_FAILURE() << "lost " << keys[i].toStdString();
            }
        }
    };

    for (int cycle = 0; cycle <= cycles; ++cycle) {
        RunningHost host(wd.path(), {{"LUMORA_DEV_SERVICES", "http://127.0.0.1:9"}});
        // The page may still be settling (the front end routes, reloads): try
        // again with a fresh look at the pages until a caller is in place.
        std::unique_ptr<PageSession> page;
        const bool ready = waitUntil(
            [&] {
                QMap<QString, QString> sockets;
                if (!host.waitForPages(&sockets, 20000)) return false;
                page = std::make_unique<PageSession>();
                return page->open(sockets.value("main")) && installHostCaller(*page);
            },
            90000);
        ASSERT_TRUE(ready) << "cycle " << cycle << ": " << host.process.readAll().right(3000).toStdString();
        // What the last cycle wrote before its kill is all there.
        verify(*page, lastCycle);
        lastCycle.clear();
        if (cycle == cycles) break;  // the last start only reads

        std::uniform_int_distribution<int> delay(0, 600);
        QTimer::singleShot(delay(random), [&host] { host.killNow(); });
        for (int n = 0; host.process.state() == QProcess::Running; ++n) {
            const QString key = QStringLiteral("fault-%1-%2").arg(cycle).arg(n);
            const QString value = QStringLiteral("value %1 of cycle %2").arg(n).arg(cycle);
            const QJsonValue r = callHost(*page, "set_store", {{"key", key}, {"value", value}}, 5000);
            if (!r.isObject() || !r.toObject().value("ok").toBool()) break;  // not acknowledged
            acknowledged[key] = value;
            lastCycle << key;
            ++writes;
        }
        host.killNow();
    }
    // And nothing older went missing either: the store on disk, directly.
    auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName))).value();
    ASSERT_TRUE(store);
    long missing = 0;
    for (const auto &[key, value] : acknowledged)
        if (store->read(key).valueOr(std::nullopt) != value.toUtf8()) ++missing;
    std::printf(
        "[faults] kill -9 runs: %d cycles (seed %u), %ld acknowledged writes, %ld read back after the "
        "next start, %ld lost; on disk at the end: %zu written, %ld missing\n",
        cycles, seed, writes, checked, lost, acknowledged.size(), missing);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(missing, 0);
}

// 10,000 add-in messages of every kind at full speed: the host handles all of
// them (every GET_STORE is answered), still answers afterwards, and its
// memory comes back near where it started.
TEST(Faults, ABurstOfAddinMessagesIsHandledAndMemoryComesBack) {
    const int burst = setting("LUMORA_FAULT_BURST", 10000);
    ScopedWorkDir wd;
    {
        auto store = Store::open(wd.file(QString::fromLatin1(Store::DirectoryName))).value();
        ASSERT_TRUE(store && store->write("token", "tok") && store->write("accountId", "42") &&
                    store->write("downloaded_count-42", "0") && store->write("tools", "101010"));
    }
    Addin addin;
    AccountService service;
    RunningHost host(wd.path(),
                     {{"LUMORA_ADDIN_PORT", addin.port()}, {"LUMORA_ACCOUNT_BASE", service.base()}});
    QMap<QString, QString> sockets;
    ASSERT_TRUE(host.waitForPages(&sockets)) << host.process.readAll().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return addin.host != nullptr; }, 20000));
    waitUntil([] { return false; }, 3000);  // settle
    const long before = host.residentKb();

    // Every kind but the quit ("2"), which ends the process (the end-to-end
    // life-cycle test covers it).
    const char *kinds[] = {"0", "00", "01", "02", "1", "3", "4",    "5zh", "5en", "6tools", "6absent", "7",
                           "8", "9",  "a",  "w",  "s", "U", "Twps", "k1",  "k0",  "k",      "x",       ""};
    // Several rounds: memory that stays taken grows round after round, while
    // caches and allocator pools fill once and then stay.
    const int rounds = setting("LUMORA_FAULT_ROUNDS", 3);
    int getStores = 0;
    std::vector<long> afterRound;
    QElapsedTimer clock;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < burst; ++i) {
            const QString text = QString::fromLatin1(kinds[i % std::size(kinds)]);
            if (text == QLatin1String("6tools")) ++getStores;
            addin.host->sendTextMessage(text);
        }
        ASSERT_TRUE(waitUntil([&] { return addin.count("0101010") == getStores; }, 300000))
            << addin.count("0101010") << " of " << getStores << " GET_STORE answered";
        waitUntil([] { return false; }, 5000);  // let it settle
        afterRound.push_back(host.residentKb());
        std::printf("[faults] burst round %d: host memory %ld KiB\n", round + 1, afterRound.back());
    }
    const qint64 handledMs = clock.elapsed();

    // Still answering, on the link and to the pages.
    addin.host->sendTextMessage("5en");
    addin.host->sendTextMessage("6lang");
    EXPECT_TRUE(waitUntil([&] { return addin.count("0en") == 1; }, 20000));
    PageSession page;
    ASSERT_TRUE(page.open(sockets.value("secondary")) && installHostCaller(page));
    EXPECT_GE(answerTime(page, "get_store", {{"key", "lang"}}), 0);

    const long after = host.residentKb();
    std::printf(
        "[faults] burst: %d rounds of %d add-in messages in %lld ms (%d GET_STORE answered, %d service "
        "requests); host memory %ld KiB before, %ld KiB after the first round, %ld KiB after the last\n",
        rounds, burst, qint64(handledMs), getStores, service.requests, before, afterRound.front(), after);
    EXPECT_EQ(host.process.state(), QProcess::Running);
    // The first round fills Chromium's and the allocator's pools; a leak
    // would go on growing by about as much in every later round.
    ASSERT_GE(afterRound.size(), 2u);
    EXPECT_LT(after - afterRound[afterRound.size() - 2], 16 * 1024)
        << "memory keeps growing with every burst";
}

// The account service goes silent, answers garbage, or hangs up mid-reply,
// while the add-in asks for the login status and pages check their token:
// the pages' other commands keep answering at once, the host keeps running,
// and once the service is fine again the login status is reported again.
TEST(Faults, AMisbehavingAccountServiceNeverHoldsUpThePages) {
    ScopedWorkDir wd;
    Addin addin;
    AccountService service;
    RunningHost host(wd.path(),
                     {{"LUMORA_ADDIN_PORT", addin.port()}, {"LUMORA_ACCOUNT_BASE", service.base()}});
    QMap<QString, QString> sockets;
    ASSERT_TRUE(host.waitForPages(&sockets)) << host.process.readAll().right(3000).toStdString();
    ASSERT_TRUE(waitUntil([&] { return addin.host != nullptr; }, 20000));
    PageSession page;
    ASSERT_TRUE(page.open(sockets.value("main")) && installHostCaller(page));
    // The program's own cache folder: pages may look into it (the store is out of their reach).
    const QString file = QDir(wd.path()).filePath("cache/LUMORA");

    const std::pair<AccountService::Mood, const char *> moods[] = {{AccountService::Mood::Silent, "silent"},
                                                                   {AccountService::Mood::Garbage, "garbage"},
                                                                   {AccountService::Mood::HangUp, "hang-up"}};
    for (const auto &[mood, name] : moods) {
        service.mood = mood;
        ASSERT_TRUE(callHost(page, "set_store", {{"key", "token"}, {"value", "tok"}})
                        .toObject()
                        .value("ok")
                        .toBool());
        const int before = service.requests;
        for (int i = 0; i < 3; ++i) {
            addin.host->sendTextMessage("3");
            page.evaluate("window.__call('get_store', JSON.stringify({key: 'token'})); 1");
        }
        waitUntil([&] { return service.requests >= before + 2; }, 10000);
        const qint64 store = answerTime(page, "get_store", {{"key", "language"}});
        const qint64 files = answerTime(page, "fs.exists", {{"path", file}});
        std::printf(
            "[faults] account service %s: %d requests to it; meanwhile get_store answered in %lld ms, "
            "fs.exists in %lld ms\n",
            name, service.requests - before, qint64(store), qint64(files));
        EXPECT_GE(store, 0) << name;
        EXPECT_LT(store, 3000) << name;
        EXPECT_GE(files, 0) << name;
        EXPECT_LT(files, 3000) << name;
        EXPECT_EQ(host.process.state(), QProcess::Running) << name;
    }
    // Fine again: the add-in hears "41" for a stored token (the handler may
    // first have to sit out the silent checks, 15 s each).
    service.mood = AccountService::Mood::Fine;
    ASSERT_TRUE(
        callHost(page, "set_store", {{"key", "token"}, {"value", "tok"}}).toObject().value("ok").toBool());
    const qsizetype signedIn = addin.count("041");
    addin.host->sendTextMessage("3");
    EXPECT_TRUE(waitUntil([&] { return addin.count("041") > signedIn; }, 90000));
    EXPECT_EQ(host.process.state(), QProcess::Running);
}
