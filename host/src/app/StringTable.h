#pragma once

#include <QHash>
#include <QString>

namespace lumora {

// The front end's string tables (ui/src/i18n/zh.json and en.json, built into
// the program), for the few texts the host shows itself. The pages' language
// decides: "en" is English, anything else Chinese, as on the pages.
class StringTable {
public:
    // The tables built into the program.
    static const StringTable &builtIn();
    // Tables from JSON texts (objects of key -> text); tests pass their own.
    StringTable(const QByteArray &zhJson, const QByteArray &enJson);

    // The text of `key` in `language`, the key itself when the table lacks it
    // (as the pages' lookup does). "{{name}}" is replaced by `value`.
    QString text(const QString &language, const QString &key, const QString &name = {},
                 const QString &value = {}) const;

private:
    QHash<QString, QString> zh_, en_;
};

}  // namespace lumora
