// The shared contract cases (contract/cases.json) against the real commands,
// called through the page bridge as a page calls them. The pages' fake host
// runs the same cases (ui/src/host/fake.contract.test.ts).

#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "bridge/HostObject.h"
#include "fakes.h"
#include "store/Store.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// The text true becomes [true], whose first element is the value. Text that does not parse gives
// an empty array, and so an undefined value.
QJsonValue parse(const QString &json) {
    // A bare scalar is not a JSON document to Qt; inside an array it is.
    return QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0);
}

// A value as JSON text (inside brackets, so a scalar shows too).
std::string show(const QJsonValue &v) {
    // Qt keeps object keys sorted, so two equal objects give the same text whatever order their
    // keys were written in.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).toStdString();
}

// One case's host: a fresh store, an empty keychain, the events it emits.
struct CaseHost {
    // Declared first and so destroyed last: the store's files and the appdata path lie in this
    // folder.
    ScopedWorkDir wd;
    FakeKeychain keychain;
    std::unique_ptr<AccountSession> account;
    std::mutex m;
    QJsonArray events;
    CommandTable table;
    Workers workers;  // joined first: its work uses everything above

    CaseHost() {
        auto [tx, rx] = TextChannel::create();
        // Nothing reads this end; it is kept so that the channel has a receiver for as long as the
        // case runs.
        toAddin_ = std::move(rx);
        const EmitEvent emit = [this](const QString &event, const QJsonValue &payload) {
            // Commands may emit from a worker thread while the test thread takes the events, so
            // both sides hold the mutex.
            std::lock_guard lock(m);
            events.append(QJsonObject{{"event", event}, {"payload", payload}});
            return true;
        };
        auto store = Store::open(wd.file("store")).value();
        // The account must exist before registerCommands(), which is handed a reference to it, and
        // tx must be used here before it is moved away below.
        account = accountSession(store, keychain, QStringLiteral("http://127.0.0.1:1"), tx, emit);
        registerCommands(table, MyState{store, std::move(tx)},
                         CommandDeps{*account, emit, [this] { return wd.file("appdata"); }, workers});
    }
    // Stopping in the destructor body comes before any member is destroyed, toAddin_ included,
    // which is declared after workers.
    ~CaseHost() { workers.stop(); }

    QJsonArray takeEvents() {
        std::lock_guard lock(m);
        // Reads and empties the list under one lock, so no event is lost or reported twice and
        // each step sees only its own.
        return std::exchange(events, {});
    }

private:
    QueueReceiver toAddin_;
};

struct Answer {
    bool ok = false;
    QJsonValue value;
};

// Makes the bridge's asynchronous call look synchronous: it listens for replies, sends the call,
// then runs the event loop until the reply with its own number arrives.
Answer callThroughTheBridge(HostObject &bridge, const QString &name, const QJsonObject &args) {
    static int id = 0;
    const int mine = ++id;
    std::optional<Answer> answer;
    // Connected before the call, since a reply may be sent while call() is still running. The
    // handler ignores replies with other numbers.
    const auto connection =
        QObject::connect(&bridge, &HostObject::replied, [&](int got, bool ok, const QString &json) {
            if (got == mine) answer = Answer{ok, parse(json)};
        });
    bridge.call(mine, name, QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact)));
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return answer.has_value();
    })) << name.toStdString();
    // The handler refers to local variables, so it must be gone before this function returns.
    QObject::disconnect(connection);
    // After a timeout the failure is already recorded, and the caller gets a plain not-ok answer.
    return answer.value_or(Answer{});
}

}  // namespace

TEST(ContractCases, TheHostAnswersEveryCase) {
    const QJsonObject file =
        QJsonDocument::fromJson(readFile(QStringLiteral(LUMORA_SOURCE_DIR "/contract/cases.json"))).object();
    const QJsonArray cases = file.value("cases").toArray();
    // A missing or unreadable file also gives an empty array, and the loop would then pass without
    // checking anything.
    ASSERT_FALSE(cases.isEmpty()) << "contract/cases.json holds no cases";
    for (const QJsonValue &c : cases) {
        const QJsonObject one = c.toObject();
        SCOPED_TRACE(one.value("name").toString().toStdString());
        // Steps of one case share this host and build on each other; the next case starts afresh.
        // The bridge is declared after it and so is destroyed before the table it uses.
        CaseHost host;
        HostObject bridge(host.table, CallContext{one.value("window").toString("main"), {}}, "{}");
        for (const QJsonValue &s : one.value("steps").toArray()) {
            const QJsonObject step = s.toObject();
            const QString name = step.value("call").toString();
            SCOPED_TRACE(name.toStdString() + " " + show(step.value("args")));
            const Answer answer = callThroughTheBridge(bridge, name, step.value("args").toObject());
            if (step.contains("error")) {
                EXPECT_FALSE(answer.ok);
                EXPECT_EQ(show(answer.value), show(step.value("error")));
            } else {
                EXPECT_TRUE(answer.ok) << show(answer.value);
                EXPECT_EQ(show(answer.value), show(step.value("result")));
            }
            // A step that lists no events must emit none, because a missing "events" key reads as
            // an empty array.
            EXPECT_EQ(show(host.takeEvents()), show(step.value("events").toArray()));
        }
    }
}
