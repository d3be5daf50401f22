#pragma once

// The events' names and the fixed texts they carry are declared in
// contract/contract.json (lumora::events in contract/Contract.h); here are
// the payloads built from them.

#include "contract/Contract.h"

#include <QJsonObject>

namespace lumora::events {

inline QJsonObject logoutPayload() { return {{QLatin1String("message"), LoggedOut}}; }

inline QJsonObject storePayload(const QString &key, const QString &value) {
    return {{QLatin1String("key"), key}, {QLatin1String("value"), value}};
}

}  // namespace lumora::events
