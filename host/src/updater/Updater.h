#pragma once

#include "updater/Manifest.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace lumora {

class HttpTransport;
struct HttpOutcome;
struct TransferState;

// An update the manifest offers for this platform.
struct UpdateOffer {
    QString version;
    QString currentVersion;
    QString notes;
    QString pubDate;
    UpdatePackage package;
};

// What a signature's trusted comment says it signs: "version:<v>" and
// "file:<name>" among its tab- or space-separated fields (minisign's own
// "timestamp:" and "hashed" fields may stand beside them), e.g.
// "timestamp:1718000000\tfile:lumora_1.4.0_amd64.deb\tversion:1.4.0".
struct SignedRelease {
    QString version;
    QString file;
};
std::optional<SignedRelease> signedRelease(const QByteArray &trustedComment);

struct UpdaterSettings {
    QString currentVersion;  // the host's own version
    QUrl endpoint;           // the manifest
    QString publicKey;       // base64 of the minisign public-key file
    QString platform;        // manifest key, e.g. "linux-x86_64"
    QString downloadDir;     // verified downloads are staged here; no page reaches it
    QString executablePath;  // what a plain-executable update replaces: the running program
    int timeoutMs = 30000;   // a request with no progress for this long fails
};

// The user-facing and system-facing steps, replaceable for tests. Empty
// members are filled with the defaults (message boxes, the system's file
// handler, starting processes, quitting the application).
struct UpdaterHooks {
    // Asks whether to download and install; answer(true) goes on. May answer
    // later (the default dialog does) or at once.
    std::function<void(const UpdateOffer &, std::function<void(bool)> answer)> confirmInstall;
    // After the running executable was replaced: restart now?
    std::function<void(std::function<void(bool)> answer)> confirmRestart;
    // Tells the user that the update failed (not verified, not installable).
    std::function<void(const QString &text)> tellUser;
    std::function<bool(const QString &file)> openWithSystem;
    std::function<bool(const QString &installer)> startInstaller;
    std::function<void(const QString &executable)> restart;
    std::function<void()> quit;

    // The Qt dialogs, in the language `language` answers when each shows
    // ("zh", the pages' default, or "en"; the pages' stored choice).
    static UpdaterHooks defaults(std::function<QString()> language);
};

// The one update check at start-up: fetch the manifest, compare versions,
// ask the user, download, verify the minisign signature, hand the file over
// to the installer step. Everything runs on the event loop (the transfers
// on the shared HTTP transport's thread, their outcomes queued back here);
// every failure is logged and ends the check without touching the program
// otherwise.
class Updater : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        UpToDate,     // no newer version offered
        Declined,     // the user said no; nothing downloaded
        NotVerified,  // downloaded but the signature did not verify; nothing installed
        Installed,    // handed over to the installer step
        Failed,       // network, manifest, platform, key or install failure
    };
    Q_ENUM(Outcome)

    Updater(UpdaterSettings settings, UpdaterHooks hooks, QObject *parent = nullptr);
    ~Updater() override;

    // Schedules the check on the event loop and returns at once. Only the
    // first call does anything.
    void checkLater();

    // The result once the check has ended.
    std::optional<Outcome> outcome() const { return outcome_; }

    // Text shown when a download does not verify.
    static QString notVerifiedText();

Q_SIGNALS:
    void finished(lumora::Updater::Outcome outcome);

private:
    void fetchManifest();
    void onManifest(const HttpOutcome &reply);
    void onAnswer(const UpdateOffer &offer, bool yes);
    void onDownloaded(const UpdateOffer &offer, const HttpOutcome &reply);
    void install(const UpdateOffer &offer, const QByteArray &bytes);
    // Sends a GET through the shared transport; `then` runs on this object's
    // thread, unless the updater is gone by then.
    void get(const QUrl &url, qint64 maxBytes, std::function<void(const HttpOutcome &)> then);
    void finish(Outcome outcome);

    // Where the transport's thread hands an outcome over; emptied when the
    // updater goes.
    struct Inbox;

    UpdaterSettings settings_;
    UpdaterHooks hooks_;
    std::shared_ptr<HttpTransport> transport_;
    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<TransferState> request_;  // the one in flight, to cancel
    bool started_ = false;
    bool answered_ = false;
    std::optional<Outcome> outcome_;
};

}  // namespace lumora
