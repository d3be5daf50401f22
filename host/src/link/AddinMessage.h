#pragma once

// What the add-in sends the host, decoded once: the first character picks the
// command (wire::command), the rest is its argument. The link handler switches
// on the kind; malformed or unknown texts come out as Ignored or, where the
// host says so, as their own kind.

#include <QString>

namespace lumora {

struct AddinMessage {
    enum class Kind {
        Ignored,            // empty, unknown command, GET_WINDOW_HANDLE, "k" alone, a bad language
        ShowMain,           // "0", "00" (later characters ignored)
        ShowSecondary,      // "01"
        ShowUnknownWindow,  // "0" + any other selector: `text` holds the selector
        Hide,
        Quit,
        LoginStatus,
        Logout,
        SetLanguage,  // `text` is "zh" or "en"
        GetStore,     // `text` is the key (may be empty)
        Minimize,
        Restore,
        ConfirmDownload,
        WaitPreviousDownload,
        SelectSlide,
        ShowProfileWindow,
        AppType,        // `text` is the application type
        DownloadEnded,  // `completed` tells whether it is counted
    };

    Kind kind = Kind::Ignored;
    QString text;
    bool completed = false;

    bool operator==(const AddinMessage &) const = default;
};

AddinMessage decodeAddinMessage(const QString &message);

}  // namespace lumora
