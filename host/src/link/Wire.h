#pragma once

// The texts the host writes on the add-in link, built from the wire codes
// declared in contract/contract.json (lumora::wire in the generated
// contract/Contract.h; the pages' ui/src/addin/wire.ts reads the same codes
// from the generated ui/src/generated/contract.ts).

#include "contract/Contract.h"

#include <QString>

namespace lumora::wire {

// ---- texts the host queues for the add-in (without RECEIVE) -------------------

// UPDATE_LOGIN_STATUS: "41" signed in, "40" signed out.
inline QString loginStatus(bool signedIn) {
    return QString(QLatin1Char(vsto::UPDATE_LOGIN_STATUS)) +
           QLatin1Char(signedIn ? vsto::UPDATE_LOGIN_TRUE : vsto::UPDATE_LOGIN_FALSE);
}

// RETURN_GET_STORE notice: "5" + key + "," + value.
inline QString storeNotice(const QString &key, const QString &value) {
    return QLatin1Char(vsto::RETURN_GET_STORE) + key + QLatin1Char(',') + value;
}

// The answer to GET_STORE is the value as stored, without the key.
inline QString storeAnswer(const QString &value) { return value; }

// What goes on the socket for a queued text.
inline QString toAddin(const QString &queued) { return QLatin1Char(RECEIVE) + queued; }

}  // namespace lumora::wire
