// The front end keeps copies of host tables: the keys whose set_store
// notifies the pages and what get_store answers for an absent key (in
// ui/src/host/storeKeys.ts), and the names of every bridge
// command and event (HOST_COMMANDS and HOST_EVENTS in ui/src/host/types.ts).
// They must stay in step with store/Keys.h, bridge/CommandNames.h and
// events/HostEvents.h; a name changed on one side only fails here.

#include "app/WindowSet.h"
#include "bridge/CommandNames.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "bridge/PageApi.h"
#include "bridge/PageGrants.h"
#include "events/HostEvents.h"
#include "fakes.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "test_support.h"

#include <QWebEngineProfile>

#include <QDirIterator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace lumora;

namespace {

// The front-end file that declares `name`, and its text.
QString frontEndDeclaring(const QString &name, QString *file) {
    const QRegularExpression declaration(QStringLiteral("\\bconst %1\\b").arg(name));
    QDirIterator it(QStringLiteral(LUMORA_SOURCE_DIR "/ui/src"), {"*.ts", "*.tsx"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String(".test."))) continue;
        const QString text = QString::fromUtf8(test::readFile(path));
        if (declaration.match(text).hasMatch()) {
            *file = path;
            return text;
        }
    }
    return {};
}

}  // namespace

TEST(Contracts, FrontEndCopyOfTheNotifyingKeysMatchesTheHost) {
    QString file;
    const QString text = frontEndDeclaring("NOTIFYING_KEYS", &file);
    ASSERT_FALSE(text.isEmpty()) << "no front-end file declares NOTIFYING_KEYS";
    const auto body = QRegularExpression(R"(NOTIFYING_KEYS\s*=\s*new Set\(\[([^\]]*)\])").match(text);
    ASSERT_TRUE(body.hasMatch()) << file.toStdString();
    std::set<QString> frontEnd, host;
    auto literals = QRegularExpression(R"(['"]([^'"]*)['"])").globalMatch(body.captured(1));
    while (literals.hasNext()) frontEnd.insert(literals.next().captured(1));
    for (QLatin1String key : keys::NotifyingKeys) host.insert(key);
    EXPECT_EQ(frontEnd, host) << file.toStdString();
}

TEST(Contracts, FrontEndCopyOfTheStoreDefaultsMatchesTheHost) {
    QString file;
    const QString text = frontEndDeclaring("STORE_DEFAULTS", &file);
    ASSERT_FALSE(text.isEmpty()) << "no front-end file declares STORE_DEFAULTS";
    const auto body = QRegularExpression(R"(const STORE_DEFAULTS[^=]*=\s*\{([^}]*)\})").match(text);
    ASSERT_TRUE(body.hasMatch()) << file.toStdString();
    std::map<QString, QString> frontEnd, host;
    auto entries = QRegularExpression(R"((\w+)\s*:\s*'([^']*)')").globalMatch(body.captured(1));
    while (entries.hasNext()) {
        const auto e = entries.next();
        // The cache folder is computed on the machine; the stand-in shows a Windows one.
        if (e.captured(1) != keys::Cache) frontEnd[e.captured(1)] = e.captured(2);
    }
    for (const keys::Default &d : keys::Defaults) host[d.key] = d.value;
    EXPECT_EQ(frontEnd, host) << file.toStdString();
}

namespace {

QString text(const std::set<QString> &names) {
    QStringList out(names.begin(), names.end());
    return out.join(QLatin1String(", "));
}

// The names in `export const NAME = [...] as const` of ui/src/host/types.ts.
std::set<QString> frontEndList(const char *name, QString *problem) {
    const QString file = QStringLiteral(LUMORA_SOURCE_DIR "/ui/src/host/types.ts");
    const QString source = QString::fromUtf8(test::readFile(file));
    const auto body =
        QRegularExpression(
            QStringLiteral(R"(export const %1\s*=\s*\[([^\]]*)\]\s*as const)").arg(QLatin1String(name)))
            .match(source);
    if (!body.hasMatch()) {
        *problem = QStringLiteral(
                       "%1 does not export `const %2 = [...] as const`; the front end must list its "
                       "names there so they can be compared with the host's")
                       .arg(file, QLatin1String(name));
        return {};
    }
    std::set<QString> names;
    auto literals = QRegularExpression(R"(['"]([^'"]*)['"])").globalMatch(body.captured(1));
    while (literals.hasNext()) names.insert(literals.next().captured(1));
    return names;
}

// Names on one side only, for the failure message.
std::string difference(const std::set<QString> &a, const char *aName, const std::set<QString> &b,
                       const char *bName) {
    std::set<QString> aOnly, bOnly;
    for (const QString &n : a)
        if (!b.count(n)) aOnly.insert(n);
    for (const QString &n : b)
        if (!a.count(n)) bOnly.insert(n);
    return QStringLiteral("only in %1: [%2]; only in %3: [%4]")
        .arg(QLatin1String(aName), text(aOnly), QLatin1String(bName), text(bOnly))
        .toStdString();
}

}  // namespace

TEST(Contracts, FrontEndCommandNamesMatchTheHost) {
    QString problem;
    const std::set<QString> frontEnd = frontEndList("HOST_COMMANDS", &problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    std::set<QString> host;
    for (QLatin1String n : commands::All) host.insert(n);
    EXPECT_EQ(host, frontEnd) << difference(host, "the host", frontEnd, "the front end");
}

TEST(Contracts, FrontEndEventNamesMatchTheHost) {
    QString problem;
    const std::set<QString> frontEnd = frontEndList("HOST_EVENTS", &problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    std::set<QString> host;
    for (QLatin1String n : events::All) host.insert(n);
    EXPECT_EQ(host, frontEnd) << difference(host, "the host", frontEnd, "the front end");
}

// What the bridge really registers is the declared table: a command added or
// renamed with a bare name in one bridge file fails here.
TEST(Contracts, TheBridgeRegistersExactlyTheDeclaredCommands) {
    test::ScopedWorkDir wd;
    test::FakeKeychain keychain;
    Workers workers;
    auto [tx, rx] = TextChannel::create();
    QWebEngineProfile profile;
    WindowSet windows(&profile);
    CommandTable table;
    const auto store = Store::openInMemory();
    const EmitEvent emit = [](const QString &, const QJsonValue &) { return true; };
    const auto account =
        test::accountSession(store, keychain, QStringLiteral("http://127.0.0.1:1"), tx, emit);
    registerCommands(table, MyState{store, std::move(tx)},
                     CommandDeps{*account, emit, [&] { return wd.path(); }, workers});
    PageGrants grants{{wd.file("lumora_store"), nullptr, [&] { return wd.path(); }}};
    registerPageApi(table, windows, workers.files, grants, HttpScope{});
    const QStringList names = table.names();
    const std::set<QString> registered(names.begin(), names.end());
    std::set<QString> declared;
    for (QLatin1String n : commands::All) declared.insert(n);
    EXPECT_EQ(registered, declared) << difference(registered, "the bridge", declared,
                                                  "bridge/CommandNames.h");
    workers.stop();
}
