#pragma once

// The store's keys, their defaults and which of them notify the pages are
// declared in contract/contract.json (lumora::keys in contract/Contract.h);
// here are the rules built on them.

#include "contract/Contract.h"

#include <QDir>
#include <QString>

namespace lumora::keys {

// Per account: the download counter and the date of its first download.
inline QString downloadCount(const QString &accountId) { return DownloadCountPrefix + accountId; }
inline QString firstDownloadDate(const QString &accountId) { return FirstDownloadDatePrefix + accountId; }

// Per declared window: where the user last put it (written and read by the host only).
inline QString windowPlace(const QString &label) { return WindowPlacePrefix + label; }

// The cache folder unless the user chose another: the local application-data
// folder joined with "LUMORA".
inline QString cacheDefault(const QString &localAppData) {
    return QDir::toNativeSeparators(localAppData + QLatin1String("/LUMORA"));
}

// What get_store answers for an absent key (not "token", which signs out).
inline QString defaultFor(const QString &key, const QString &localAppData) {
    if (key == Cache) return cacheDefault(localAppData);
    for (const Default &d : Defaults)
        if (key == d.key) return d.value;
    return {};
}

inline bool notifiesPages(const QString &key) {
    for (QLatin1String k : NotifyingKeys)
        if (key == k) return true;
    return false;
}

}  // namespace lumora::keys
