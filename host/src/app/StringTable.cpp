/*
 * Loads two JSON objects into hash tables and looks texts up in them. Failures are logged and
 * leave a table empty, so lookups then return their keys instead of failing.
 */
#include "app/StringTable.h"

#include "logging/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace lumora {

namespace {

QHash<QString, QString> parseTable(const QByteArray &json, const char *which) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    QHash<QString, QString> table;
    if (!doc.isObject()) {
        log::warn(log::Base, "string table {} unreadable: {}", which, error.errorString());
        return table;
    }
    const QJsonObject object = doc.object();
    // A value that is not a string becomes an empty text, and since its key exists, text() returns
    // that empty text and not the key.
    for (auto it = object.begin(); it != object.end(); ++it) table.insert(it.key(), it.value().toString());
    return table;
}

QByteArray resource(const char *path) {
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) {
        log::warn(log::Base, "string table {} missing from the program", path);
        // The empty result then fails to parse, so a missing resource logs a second warning in
        // parseTable().
        return {};
    }
    return f.readAll();
}

}  // namespace

const StringTable &StringTable::builtIn() {
    // Built on the first call and kept until the program ends, so references to it may be held.
    static const StringTable tables(resource(":/i18n/zh.json"), resource(":/i18n/en.json"));
    return tables;
}

StringTable::StringTable(const QByteArray &zhJson, const QByteArray &enJson)
    : zh_(parseTable(zhJson, "zh")), en_(parseTable(enJson, "en")) {}

QString StringTable::text(const QString &language, const QString &key, const QString &name,
                          const QString &value) const {
    const QHash<QString, QString> &table = language == QLatin1String("en") ? en_ : zh_;
    QString text = table.value(key, key);
    // With name "account" the pattern is "{{account}}", and every occurrence is replaced.
    if (!name.isEmpty()) text.replace(QStringLiteral("{{%1}}").arg(name), value);
    return text;
}

}  // namespace lumora
