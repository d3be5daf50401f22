#pragma once

// Every key of the local store the host knows, the value get_store answers
// for an absent one, and the keys whose writes are announced to the pages.
// The pages keep a copy of the last two (ui/src/host/storeKeys.ts); a test
// compares them.

#include <QDir>
#include <QLatin1String>
#include <QString>

namespace lumora::keys {

inline constexpr QLatin1String Token{"token"};
inline constexpr QLatin1String AccountId{"accountId"};
inline constexpr QLatin1String EmailOrPhone{"email_or_phone"};
inline constexpr QLatin1String Language{"language"};  // the pages' language
inline constexpr QLatin1String Lang{"lang"};          // the add-in's language
inline constexpr QLatin1String Tools{"tools"};
inline constexpr QLatin1String QuickTools{"quickTools"};
inline constexpr QLatin1String Cache{"cache"};
inline constexpr QLatin1String OnTopMain{"onTopMain"};
inline constexpr QLatin1String OnTopSecondary{"onTopSecondary"};
inline constexpr QLatin1String PasswordSet{"passwordSet"};
inline constexpr QLatin1String HeadImgUrl{"headimgurl"};
inline constexpr QLatin1String AppType{"app_type"};
inline constexpr QLatin1String SelfTest{"test"};
inline constexpr QLatin1String SelfTestValue{"test-value"};
// Never stored: get_store and delete_store route it to the keychain.
inline constexpr QLatin1String Password{"password"};

// Per account: the download counter and the date of its first download.
inline QString downloadCount(const QString &accountId) {
    return QLatin1String("downloaded_count-") + accountId;
}
inline QString firstDownloadDate(const QString &accountId) {
    return QLatin1String("first_download_date-") + accountId;
}

// Per declared window ("main", "secondary"): where the user last put it and
// on which screen, written and read by the host only.
inline QString windowPlace(const QString &label) { return QLatin1String("window_place-") + label; }

// get_store of an absent key answers these; every other key answers "" (the
// cache folder is computed, see cacheDefault).
struct Default {
    QLatin1String key;
    QLatin1String value;
};
inline constexpr Default Defaults[] = {
    {Language, QLatin1String("zh")},        {Tools, QLatin1String("111111")},
    {QuickTools, QLatin1String("1111111")}, {OnTopMain, QLatin1String("1")},
    {OnTopSecondary, QLatin1String("1")},   {PasswordSet, QLatin1String("0")},
};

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

// set_store of these emits "get-store" to every window.
inline constexpr QLatin1String NotifyingKeys[] = {Token,          Tools,    Cache,      AccountId,  OnTopMain,
                                                  OnTopSecondary, Language, QuickTools, PasswordSet};

inline bool notifiesPages(const QString &key) {
    for (QLatin1String k : NotifyingKeys)
        if (key == k) return true;
    return false;
}

}  // namespace lumora::keys
