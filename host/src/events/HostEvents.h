#pragma once

// The events' names and the fixed texts they carry are declared in
// contract/contract.json (lumora::events in contract/Contract.h); here are
// the payloads built from them, and the rule of who may emit what.

#include "contract/Contract.h"

#include <QJsonObject>
#include <QStringList>

namespace lumora::events {

inline bool fromPages(const QString &event) {
    for (QLatin1String e : FromPages)
        if (event == e) return true;
    return false;
}

// "\"changeLanguage\", \"updateColor\"", for refusals.
inline QString pageEventList() {
    QStringList names;
    for (QLatin1String e : FromPages) names << QLatin1Char('"') + QString(e) + QLatin1Char('"');
    return names.join(QStringLiteral(", "));
}

inline QJsonObject logoutPayload() { return {{QLatin1String("message"), LoggedOut}}; }

inline QJsonObject storePayload(const QString &key, const QString &value) {
    return {{QLatin1String("key"), key}, {QLatin1String("value"), value}};
}

}  // namespace lumora::events
