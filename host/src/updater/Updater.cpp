/*
 * Runs one update check as a chain of callbacks: checkLater, fetchManifest, onManifest, the user's
 * answer in onAnswer, onDownloaded, install. Each step either starts the next or ends the check
 * through finish, which records the outcome and emits the signal. Both transfers go through get,
 * which brings the transport's outcome back to the updater's thread by way of the shared Inbox.
 * Package bytes stay in memory until their signature and the release named in its trusted comment
 * have been checked; only then does install write or start anything. Dialogs and process starts go
 * through the hooks.
 */
#include "updater/Updater.h"

#include "core/Base64.h"
#include "logging/Log.h"
#include "net/HttpTransport.h"
#include "updater/Install.h"
#include "updater/Minisign.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <mutex>

namespace lumora {

namespace {

// Reply limits handed to the transport by get: 1 MiB for the manifest, 1 GiB for a package, which
// is held in memory as a whole.
constexpr qint64 MaxManifestBytes = 1 << 20;
constexpr qint64 MaxDownloadBytes = qint64(1) << 30;

// The update dialogs speak the pages' language. English is the program's own
// text; Chinese its translation, for the language the pages start in.
struct DialogText {
    const char *english;
    const char *chinese;
};
constexpr DialogText DialogTitle{"LUMORA update", "LUMORA 更新"};
constexpr DialogText OfferText{"LUMORA %1 is available (you have %2).\n\nDownload and install it now?",
                               "LUMORA %1 已发布（当前版本 %2）。\n\n现在下载并安装吗？"};
constexpr DialogText RestartText{"LUMORA has been updated. Restart now to use the new version?",
                                 "LUMORA 已更新。现在重新启动以使用新版本吗？"};
constexpr DialogText YesText{"Yes", "是"};
constexpr DialogText NoText{"No", "否"};
// What tellUser is handed (in English), and how it reads in Chinese.
constexpr DialogText NotVerifiedText{"The update could not be verified and was not installed.",
                                     "更新未能通过校验，没有安装。"};
constexpr DialogText NotDownloadedText{"The update could not be downloaded.", "更新下载失败。"};
constexpr DialogText NotInstalledText{"The update could not be installed.", "更新安装失败。"};
// noticeIn looks texts up here. A new notice for tellUser has to be added to this list, or it
// shows in English in both languages.
constexpr const DialogText *NoticeTexts[] = {&NotVerifiedText, &NotDownloadedText, &NotInstalledText};

// Only the exact answer "en" selects English; a missing function or any other answer gives
// Chinese.
bool chinese(const std::function<QString()> &language) {
    return !language || language() != QLatin1String("en");
}

QString textIn(const DialogText &t, bool zh) { return QString::fromUtf8(zh ? t.chinese : t.english); }

// A notice of the updater in the chosen language; an unknown text as it is.
QString noticeIn(const QString &english, bool zh) {
    // The English wording is itself the lookup key, so callers must pass the table's text
    // unchanged. It is compared as Latin-1 but shown as UTF-8, so keep these English texts plain
    // ASCII.
    for (const DialogText *t : NoticeTexts)
        if (english == QLatin1String(t->english)) return textIn(*t, zh);
    return english;
}

// Plain http is accepted only on the local machine (the development
// stand-ins); anything else must come over https.
bool allowedUrl(const QUrl &url) {
    // A URL can be valid and still have no host, such as a file path; those are turned away before
    // the scheme is looked at.
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") ||
            host == QLatin1String("localhost"));
}

// Whether a fetch brought a usable reply; a status of 400 and up is the
// server's refusal.
Result<void> usable(const HttpOutcome &o) {
    // Failed leaves the switch and shares the final return. The error codes keep a server or
    // policy refusal ("refused"), a cancelled request and an unreachable server ("unreached")
    // apart.
    switch (o.kind) {
    case HttpOutcome::Answer:
        if (o.status < 400) return {};
        return fail(
            QStringLiteral("refused"),
            QStringLiteral("%1: the server answered with status %2").arg(o.url.toString()).arg(o.status));
    case HttpOutcome::Cancelled:
        return fail(QStringLiteral("cancelled"), QStringLiteral("request cancelled"));
    case HttpOutcome::Refused: return fail(QStringLiteral("refused"), o.error);
    case HttpOutcome::Failed: break;
    }
    return fail(QStringLiteral("unreached"), o.error);
}

// The box deletes itself when closed, so callers show it and must not delete it or keep the
// pointer.
QMessageBox *messageBox(QMessageBox::Icon icon, const QString &text, bool zh) {
    auto *box = new QMessageBox(icon, textIn(DialogTitle, zh), text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The windows may all be hidden: closing this box must not end the program.
    box->setAttribute(Qt::WA_QuitOnClose, false);
    return box;
}

void askYesNo(const QString &text, const QString &details, bool zh, std::function<void(bool)> answer) {
    QMessageBox *box = messageBox(QMessageBox::Question, text, zh);
    if (!details.isEmpty()) box->setInformativeText(details);
    box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::Yes);
    // Only the captions change; the buttons stay the standard Yes and No, which is why the
    // comparison in the handler below works in either language.
    box->button(QMessageBox::Yes)->setText(textIn(YesText, zh));
    box->button(QMessageBox::No)->setText(textIn(NoText, zh));
    // Closing the box without choosing Yes counts as no. The handler owns `answer`, because
    // askYesNo has long returned when the user decides.
    QObject::connect(box, &QMessageBox::finished, box, [box, answer = std::move(answer)](int) {
        answer(box->standardButton(box->clickedButton()) == QMessageBox::Yes);
    });
    // open() returns at once instead of running a nested event loop, so transfers and windows
    // carry on while the question is up.
    box->open();
}

// The package's signature, checked to be by the update key over `bytes`.
Result<minisign::Signature> verifiedSignature(const QString &publicKey, const QString &signatureBase64,
                                              const QByteArray &bytes) {
    const auto key = minisign::publicKeyFromBase64(publicKey);
    if (!key) return key.error();
    // The manifest carries the whole signature file as base64. Decoding it here gives the four
    // lines of text, whose own base64 parseSignature then decodes.
    const auto text = decodeBase64(signatureBase64.toLatin1());
    if (!text)
        return fail(QStringLiteral("malformed"), QStringLiteral("the manifest signature is not base64"));
    auto signature = minisign::parseSignature(*text);
    if (!signature) return signature;
    if (const Result<void> verified = minisign::verify(*key, *signature, bytes); !verified)
        return verified.error();
    return signature;
}

}  // namespace

// For "timestamp:1718000000\tfile:lumora_1.4.0_amd64.deb\tversion:1.4.0" the timestamp is passed
// over and the other two fields are kept. Both must be present and not empty, otherwise there is
// no release. If a field is repeated, the last one wins.
std::optional<SignedRelease> signedRelease(const QByteArray &trustedComment) {
    SignedRelease r;
    const QStringList fields = QString::fromUtf8(trustedComment)
                                   .split(QRegularExpression(QStringLiteral("[\\t ]+")), Qt::SkipEmptyParts);
    for (const QString &field : fields) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        // Skips words without a colon, such as "hashed", and those with nothing before it. The
        // split is at the first colon, so a value may contain more of them.
        if (colon <= 0) continue;
        const QString key = field.left(colon), value = field.mid(colon + 1);
        if (key == QLatin1String("version")) r.version = value;
        if (key == QLatin1String("file")) r.file = value;
    }
    if (r.version.isEmpty() || r.file.isEmpty()) return std::nullopt;
    return r;
}

namespace {

// The release the signature's trusted comment names is the one offered, and
// newer than this program.
Result<void> signedAsOffered(const QByteArray &trustedComment, const UpdateOffer &offer,
                             const QString &currentVersion) {
    const auto refused = [](const QString &why) { return fail(QStringLiteral("unverified"), why); };
    const auto release = signedRelease(trustedComment);
    if (!release) return refused(QStringLiteral("the signature names no version and file"));
    const auto signedVersion = Semver::parse(release->version);
    const auto offered = Semver::parse(offer.version);
    const auto current = Semver::parse(currentVersion);
    // Versions are compared as parsed, not as text, so "v1.4.0" and "1.4.0+abc" both match
    // "1.4.0". One that does not parse is refused.
    if (!signedVersion || !offered || !(*signedVersion == *offered))
        return refused(QStringLiteral("the signature is for version %1").arg(release->version));
    // Strictly newer: an equal version is refused too, and so is everything when the program's own
    // version cannot be parsed.
    if (!current || !(*current < *signedVersion))
        return refused(
            QStringLiteral("signed version %1 is not newer than %2").arg(release->version, currentVersion));
    // cacheFileName is also what install uses to name the staged file, so the signed name is
    // compared with the very name that will be written.
    if (release->file != cacheFileName(offer.package.url))
        return refused(QStringLiteral("the signature is for the file %1").arg(release->file));
    return {};
}

}  // namespace

// Each hook keeps its own copy of `language` and calls it when its dialog shows, so a language
// changed after start-up is respected.
UpdaterHooks UpdaterHooks::defaults(std::function<QString()> language) {
    UpdaterHooks h;
    h.confirmInstall = [language](const UpdateOffer &offer, std::function<void(bool)> answer) {
        const bool zh = chinese(language);
        // The two-argument arg() fills both places in one pass, so a "%1" inside a version text is
        // not replaced again. With 1.4.0 offered to 1.3.1 it reads "LUMORA 1.4.0 is available (you
        // have 1.3.1)."
        askYesNo(textIn(OfferText, zh).arg(offer.version, offer.currentVersion), offer.notes, zh,
                 std::move(answer));
    };
    h.confirmRestart = [language](std::function<void(bool)> answer) {
        const bool zh = chinese(language);
        askYesNo(textIn(RestartText, zh), QString(), zh, std::move(answer));
    };
    h.tellUser = [language](const QString &text) {
        const bool zh = chinese(language);
        messageBox(QMessageBox::Warning, noticeIn(text, zh), zh)->open();
    };
    h.openWithSystem = [](const QString &file) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    h.startInstaller = [](const QString &installer) {
        const QString native = QDir::toNativeSeparators(installer);
        // An .msi is a database and not a program, so msiexec has to open it; other installers are
        // started directly.
        if (installer.endsWith(QLatin1String(".msi"), Qt::CaseInsensitive))
            return QProcess::startDetached(QStringLiteral("msiexec"), {QStringLiteral("/i"), native});
        return QProcess::startDetached(native, {});
    };
    h.restart = [](const QString &executable) {
        // Starts the new program with this one's arguments, less the first, which is the program's
        // own name. This instance exits only when that start succeeded, so a failure leaves the
        // user with a running program.
        if (!QProcess::startDetached(executable, QCoreApplication::arguments().mid(1))) {
            log::error(log::Base, "updater: cannot start {}", executable);
            return;
        }
        QCoreApplication::exit(0);
    };
    // exit(), not quit(): quit() asks the windows to close first, and the
    // pages turn that into hiding, which would leave this instance running
    // beside the installer or the new one.
    h.quit = [] { QCoreApplication::exit(0); };
    return h;
}

// Shared by the updater and the callbacks of its requests, so it outlives whichever goes first.
// `updater` is read and cleared only under the mutex; null means there is nobody left to tell.
struct Updater::Inbox {
    std::mutex mutex;
    Updater *updater = nullptr;
};

Updater::Updater(UpdaterSettings settings, UpdaterHooks hooks, QObject *parent)
    : QObject(parent), settings_(std::move(settings)), hooks_(std::move(hooks)),
      transport_(HttpTransport::shared()), inbox_(std::make_shared<Inbox>()) {
    inbox_->updater = this;
    // Hooks are filled in one by one, so a caller may replace just some of them. These fallbacks
    // have no language function, and their dialogs are therefore in Chinese.
    const UpdaterHooks d = UpdaterHooks::defaults({});
    if (!hooks_.confirmInstall) hooks_.confirmInstall = d.confirmInstall;
    if (!hooks_.confirmRestart) hooks_.confirmRestart = d.confirmRestart;
    if (!hooks_.tellUser) hooks_.tellUser = d.tellUser;
    if (!hooks_.openWithSystem) hooks_.openWithSystem = d.openWithSystem;
    if (!hooks_.startInstaller) hooks_.startInstaller = d.startInstaller;
    if (!hooks_.restart) hooks_.restart = d.restart;
    if (!hooks_.quit) hooks_.quit = d.quit;
}

Updater::~Updater() {
    {
        // Waits for a callback that is just queuing its outcome; those that come later find null
        // and drop theirs. This has to happen before the members go.
        std::lock_guard lock(inbox_->mutex);
        inbox_->updater = nullptr;
    }
    if (request_) {
        // The flag is set before the wake, so that the transport finds it when it looks. request_
        // is empty when no transfer is pending, because both reply handlers reset it.
        request_->cancelled = true;
        transport_->wake();
    }
}

QString Updater::notVerifiedText() { return QString::fromUtf8(NotVerifiedText.english); }

void Updater::checkLater() {
    if (started_) return;
    started_ = true;
    // A zero timer runs once control is back in the event loop, so the caller can still connect to
    // finished() after this call. With `this` as context, it does not fire on a destroyed updater.
    QTimer::singleShot(0, this, &Updater::fetchManifest);
}

void Updater::get(const QUrl &url, qint64 maxBytes, std::function<void(const HttpOutcome &)> then) {
    HttpJob job;
    job.url = url;
    job.method = "GET";
    job.maxReplyBytes = maxBytes;
    job.timeoutMs = settings_.timeoutMs;
    // A redirect goes only where a first request could.
    job.admitRedirect = [downgrade = noDowngrade(url)](const QUrl &to) mutable -> Result<void> {
        if (!allowedUrl(to))
            return fail(QStringLiteral("refused"),
                        QStringLiteral("redirect to %1 refused (https required)").arg(to.toString()));
        return downgrade(to);
    };
    // Must be taken before the job is moved into submit; it is the destructor's only handle on the
    // transfer.
    request_ = job.state;
    // Called on the transport's thread, so it touches no member of the updater and captures the
    // inbox rather than `this`. The lock is held until the call is queued, which keeps the updater
    // from being destroyed between the test and invokeMethod.
    auto done = [inbox = inbox_, url, maxBytes, then = std::move(then)](HttpOutcome o) {
        std::lock_guard lock(inbox->mutex);
        if (!inbox->updater) return;
        // Dropped by Qt should the updater go before it runs.
        QMetaObject::invokeMethod(
            inbox->updater,
            [url, maxBytes, then, o = std::move(o)] {
                // Only adds the limit to the log; `then` runs regardless and judges the outcome
                // through usable.
                if (o.tooLarge)
                    log::error(log::Base, "updater: {} is larger than {} bytes, stopped", url.toString(),
                               maxBytes);
                then(o);
            },
            Qt::QueuedConnection);
    };
    transport_->submit(std::move(job), std::move(done));
}

void Updater::fetchManifest() {
    // Checked before any request: without a readable key no download could be verified, so the
    // user would be asked for nothing.
    if (const auto key = minisign::publicKeyFromBase64(settings_.publicKey); !key) {
        log::error(log::Base, "updater: the update public key is unusable ({}), no update check",
                   key.error().text);
        return finish(Outcome::Failed);
    }
    if (!allowedUrl(settings_.endpoint)) {
        log::error(log::Base, "updater: refusing manifest address {} (https required)",
                   settings_.endpoint.toString());
        return finish(Outcome::Failed);
    }
    log::info(log::Base, "updater: checking {}", settings_.endpoint.toString());
    get(settings_.endpoint, MaxManifestBytes, [this](const HttpOutcome &reply) { onManifest(reply); });
}

void Updater::onManifest(const HttpOutcome &reply) {
    // The transfer is over, so the destructor has nothing to cancel until onAnswer starts the
    // download.
    request_.reset();
    if (const Result<void> got = usable(reply); !got) {
        log::warn(log::Base, "updater: cannot fetch the manifest: {}", got.error().text);
        return finish(Outcome::Failed);
    }
    const auto manifest = UpdateManifest::parse(reply.body);
    if (!manifest) {
        log::error(log::Base, "updater: bad manifest: {}", manifest.error().text);
        return finish(Outcome::Failed);
    }
    const auto current = Semver::parse(settings_.currentVersion);
    if (!current) {
        log::error(log::Base, "updater: own version \"{}\" is not a semantic version",
                   settings_.currentVersion);
        return finish(Outcome::Failed);
    }
    // Equal and older offers both end here. A pre-release orders before its release, so a program
    // at 1.4.0 is not offered 1.4.0-rc.1.
    if (!(*current < manifest->version)) {
        log::info(log::Base, "updater: {} is up to date (offered {})", settings_.currentVersion,
                  manifest->versionText);
        return finish(Outcome::UpToDate);
    }
    // Looked up only after the version comparison, so a platform missing from the manifest counts
    // as a failure only when there is something newer to install.
    const auto package = manifest->platforms.constFind(settings_.platform);
    if (package == manifest->platforms.constEnd()) {
        log::warn(log::Base, "updater: version {} has no package for {}", manifest->versionText,
                  settings_.platform);
        return finish(Outcome::Failed);
    }

    const UpdateOffer offer{manifest->versionText, settings_.currentVersion, manifest->notes,
                            manifest->pubDate, *package};
    log::info(log::Base, "updater: version {} is available, asking the user", offer.version);
    // The dialog can outlast the updater; the guarded pointer turns a late answer into nothing.
    // The offer is captured by value, since this local is gone by then.
    QPointer<Updater> self(this);
    hooks_.confirmInstall(offer, [self, offer](bool yes) {
        if (self) self->onAnswer(offer, yes);
    });
}

void Updater::onAnswer(const UpdateOffer &offer, bool yes) {
    // The hook may call back more than once; only the first answer counts, so a repeated yes
    // cannot start a second download.
    if (answered_) return;
    answered_ = true;
    if (!yes) {
        log::info(log::Base, "updater: the user declined version {}", offer.version);
        return finish(Outcome::Declined);
    }
    const QUrl url = offer.package.url;
    // The package address comes from the manifest and is held to the same rule as the endpoint.
    // From here on failures are also shown to the user, who has said yes and is waiting; earlier
    // ones are only logged.
    if (!allowedUrl(url)) {
        log::error(log::Base, "updater: refusing download address {} (https required)", url.toString());
        hooks_.tellUser(QString::fromUtf8(NotDownloadedText.english));
        return finish(Outcome::Failed);
    }
    log::info(log::Base, "updater: downloading {}", url.toString());
    get(url, MaxDownloadBytes, [this, offer](const HttpOutcome &reply) { onDownloaded(offer, reply); });
}

void Updater::onDownloaded(const UpdateOffer &offer, const HttpOutcome &reply) {
    request_.reset();
    if (const Result<void> got = usable(reply); !got) {
        log::error(log::Base, "updater: download of {} failed: {}", offer.package.url.toString(),
                   got.error().text);
        hooks_.tellUser(QString::fromUtf8(NotDownloadedText.english));
        return finish(Outcome::Failed);
    }
    const QByteArray &bytes = reply.body;

    // Works on the bytes in memory, before anything reaches the disk. A failure here or in the
    // next check ends as NotVerified, while a failed transfer ends as Failed.
    const Result<minisign::Signature> signature =
        verifiedSignature(settings_.publicKey, offer.package.signature, bytes);
    if (!signature) {
        log::error(log::Base, "updater: version {} could not be verified: {}", offer.version,
                   signature.error().text);
        hooks_.tellUser(notVerifiedText());
        return finish(Outcome::NotVerified);
    }
    // The signature covers the bytes; its trusted comment says which release
    // they are. An older signed build offered as "newer", or the signed file
    // of another package, is refused.
    if (const Result<void> same = signedAsOffered(signature->trustedComment, offer, settings_.currentVersion);
        !same) {
        log::error(log::Base, "updater: version {} refused: {}", offer.version, same.error().text);
        hooks_.tellUser(notVerifiedText());
        return finish(Outcome::NotVerified);
    }
    log::info(log::Base, "updater: version {} verified ({})", offer.version, signature->trustedComment);
    install(offer, bytes);
}

void Updater::install(const UpdateOffer &offer, const QByteArray &bytes) {
    const QString name = cacheFileName(offer.package.url);
    // The choice rests on the platform, the file name and the first four bytes of the content, so
    // the name alone does not settle it.
    const InstallAction action = installActionFor(settings_.platform, name, bytes.left(4));
    // Ends the check as Failed with a log line and a notice. Each use must return straight after
    // it, or finish would run twice.
    auto failed = [this](const QString &why) {
        log::error(log::Base, "updater: install failed: {}", why);
        hooks_.tellUser(QString::fromUtf8(NotInstalledText.english));
        finish(Outcome::Failed);
    };

    // Comes before staging, so an unsupported package leaves no file behind.
    if (action == InstallAction::Unsupported)
        return failed(
            QStringLiteral("%1 is not an installable package for %2").arg(name, settings_.platform));
    const Result<QString> staged =
        stagePackage(settings_.downloadDir, name, bytes, action == InstallAction::RunInstallerAndQuit);
    if (!staged) return failed(staged.error().text);
    const QString &cached = staged.value();
    log::info(log::Base, "updater: version {} saved to {}", offer.version, cached);

    switch (action) {
    case InstallAction::ReplaceExecutable: {
        const QString target = settings_.executablePath;
        // Writes the verified bytes still in memory, not a copy read back from the staging
        // directory.
        if (const Result<void> written = writeFileAtomically(target, bytes, true); !written)
            return failed(written.error().text);
        log::info(log::Base, "updater: {} replaced with version {}", target, offer.version);
        // The update counts as installed whatever the user answers about restarting, so the
        // outcome is reported before the question.
        finish(Outcome::Installed);
        // Captures copies of the hook and the path instead of `this`, so the answer still works if
        // the updater is gone by then.
        hooks_.confirmRestart([restart = hooks_.restart, target](bool yes) {
            if (yes)
                restart(target);
            else
                log::info(log::Base, "updater: restart postponed; the new version starts next time");
        });
        return;
    }
    case InstallAction::OpenWithSystem:
        // Installed here means that the system accepted the file; what its handler does afterwards
        // is not tracked.
        if (!hooks_.openWithSystem(cached)) return failed(QStringLiteral("no program opens %1").arg(cached));
        log::info(log::Base, "updater: {} handed to the system", cached);
        return finish(Outcome::Installed);
    case InstallAction::RunInstallerAndQuit:
        // The program quits only if the installer started. finish comes before quit, so listeners
        // hear the outcome before the application is told to exit.
        if (!hooks_.startInstaller(cached)) return failed(QStringLiteral("cannot start %1").arg(cached));
        log::info(log::Base, "updater: installer {} started, quitting", cached);
        finish(Outcome::Installed);
        hooks_.quit();
        return;
    // Already returned above; listed so that the switch names every action.
    case InstallAction::Unsupported: break;
    }
}

void Updater::finish(Outcome outcome) {
    // Stored before the signal, so a slot that calls outcome() already sees the result.
    outcome_ = outcome;
    Q_EMIT finished(outcome);
}

}  // namespace lumora
