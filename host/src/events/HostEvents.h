#pragma once

// The events the host emits to the pages, and their fixed payloads; and the
// names of the events pages pass to each other over the same bus.

#include <QJsonObject>
#include <QLatin1String>
#include <QStringList>

namespace lumora::events {

inline constexpr QLatin1String GetStore{"get-store"};  // {"key": ..., "value": ...}
inline constexpr QLatin1String Logout{"logout"};       // {"message": LoggedOut}
inline constexpr QLatin1String ConfirmDownload{"confirm_download"};
inline constexpr QLatin1String WaitPreviousDownload{"wait_previous_download"};
inline constexpr QLatin1String SelectSlide{"select_slide"};
inline constexpr QLatin1String ShowProfileWindow{"show_profile_window"};
// To one window only: its page decides what a close request means.
inline constexpr QLatin1String CloseRequested{"window.closeRequested"};
// Between pages, through the bus; the host neither emits nor reads them.
inline constexpr QLatin1String ChangeLanguage{"changeLanguage"};
inline constexpr QLatin1String UpdateColor{"updateColor"};

// Every event a page may meet. The front end's list of the same names
// (HOST_EVENTS in ui/src/host/types.ts) is compared with it by a test.
inline constexpr QLatin1String All[] = {
    GetStore,          Logout,         ConfirmDownload, WaitPreviousDownload, SelectSlide,
    ShowProfileWindow, CloseRequested, ChangeLanguage,  UpdateColor};

// The events a page may put on the bus (event.emit); every other one is the host's.
inline constexpr QLatin1String FromPages[] = {ChangeLanguage, UpdateColor};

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

inline constexpr QLatin1String LoggedOut{"You are logged out"};
inline constexpr QLatin1String Inserted{"The material is successfully inserted into powerpoint"};
inline constexpr QLatin1String DownloadBusy{"Previous download not finished yet, please wait a second."};
inline constexpr QLatin1String NoSlide{"Please select a slide to continue the download"};
inline constexpr QLatin1String ProfileAccounts{"P1"};

inline QJsonObject logoutPayload() { return {{QLatin1String("message"), LoggedOut}}; }

inline QJsonObject storePayload(const QString &key, const QString &value) {
    return {{QLatin1String("key"), key}, {QLatin1String("value"), value}};
}

}  // namespace lumora::events
