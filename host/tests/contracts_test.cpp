// The front end keeps copies of two host tables (the keys whose set_store
// notifies the pages, and what get_store answers for an absent key) in
// ui/src/host/fake.ts, its stand-in host. They must stay in step with
// store/Keys.h.

#include "store/Keys.h"
#include "test_support.h"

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
    const auto body = QRegularExpression(R"(STORE_DEFAULTS[^=]*=\s*\{([^}]*)\})").match(text);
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
