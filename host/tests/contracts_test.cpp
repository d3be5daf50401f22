// The names the pages and the host share are generated for both from
// contract/contract.json (contract/Contract.h here). What is left to check on
// this side is that the host's code really uses the declaration: the bridge
// registers exactly the declared commands, and the configuration handed to
// the pages has exactly the declared keys.

#include "app/Config.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "bridge/PageApi.h"
#include "bridge/PageGrants.h"
#include "contract/Contract.h"
#include "fakes.h"
#include "store/Store.h"
#include "test_support.h"

#include <QProcessEnvironment>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <set>

using namespace lumora;

namespace {

QString text(const std::set<QString> &names) {
    QStringList out(names.begin(), names.end());
    return out.join(QLatin1String(", "));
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

template <std::size_t N>
std::set<QString> declared(const QLatin1String (&names)[N]) {
    return {std::begin(names), std::end(names)};
}

}  // namespace

// A key renamed or added by hand in Config.cpp (rather than in the
// declaration) would make the pages fall back to their development defaults.
TEST(Contracts, ThePagesConfigurationHasExactlyTheDeclaredKeys) {
    const QJsonObject page =
        AppConfig::fromEnvironment(QProcessEnvironment(), BuildSettings::compiledIn()).toPageJson();
    const QStringList keys = page.keys();
    const std::set<QString> handed(keys.begin(), keys.end());
    EXPECT_EQ(handed, declared(pageconfig::All))
        << difference(handed, "AppConfig::toPageJson", declared(pageconfig::All), "the declaration");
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
    EXPECT_EQ(registered, declared(commands::All))
        << difference(registered, "the bridge", declared(commands::All), "the declaration");
    workers.stop();
}
