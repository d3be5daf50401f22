/*
 * Decides whether a page's file request may go ahead, and on what terms. check() resolves the
 * path, turns away the program's own folders, then tries the dialog grants, the cache folder and
 * last a fresh add-in picture; the first that fits answers. Paths are compared in resolved form,
 * so a link and its target count as the same place. Grants, spent answers and emptied cache
 * folders are shared between threads under one mutex.
 */
#include "bridge/PageGrants.h"

#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumora {

namespace {

// `path` is `root` or lies under it.
bool within(const QString &path, const QString &root) {
    // An empty root stands for a folder that isn't set. Without this line the prefix would become
    // "/" and match every absolute Unix path.
    if (root.isEmpty()) return false;
    if (path == root) return true;
    // The closing slash keeps siblings apart: under "/a/b", "/a/b/c" matches but "/a/bc" does not.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

const QByteArray MarkerText = "This folder is LUMORA's cache. \"Clear cache\" in LUMORA empties it.\n";

// The file types the add-in answers with, by name.
bool pictureName(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("png") || suffix == QLatin1String("jpg") ||
           suffix == QLatin1String("jpeg") || suffix == QLatin1String("pptx");
}

// A folder only its owner, this user, can change.
bool usersAlone(const QFileInfo &info) {
    if (!info.isDir() || info.isSymLink()) return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::geteuid()) return false;
#endif
    return !(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

bool ownedByUser(const QFileInfo &info) {
#ifdef Q_OS_UNIX
    return info.ownerId() == ::geteuid();
#else
    Q_UNUSED(info);
    return true;
#endif
}

Error refuse(const QString &why) { return fail(QStringLiteral("refused"), why); }

}  // namespace

const char *useName(FileUse use) {
    switch (use) {
    case FileUse::Read: return "read";
    case FileUse::ReadText: return "read";
    case FileUse::Write: return "write";
    case FileUse::CreateDir: return "create";
    case FileUse::RemoveDir: return "remove";
    case FileUse::Inspect: return "inspect";
    }
    return "use";
}

// Home, store and private folders are resolved once, here; the export and temporary folders are
// kept as given and resolved at each use. The initializers read `places_`, so it must stay
// declared before the other members. An unset private folder stays empty, which within() never
// matches.
PageGrants::PageGrants(Places places)
    : places_(std::move(places)), home_(resolved(QDir::homePath())), storeDir_(resolved(places_.storeDir)),
      privateDir_(places_.privateDir.isEmpty() ? QString() : resolved(places_.privateDir)),
      exportDir_(places_.addinExportDir.isEmpty() ? addinExportFolder() : places_.addinExportDir),
      tempDir_(places_.tempDir.isEmpty() ? QDir::tempPath() : places_.tempDir) {}

// A variable set to an empty string counts as unset. The user id or name in the last fallback
// keeps accounts that share one temporary folder apart.
QString PageGrants::addinExportFolder(const QProcessEnvironment &env) {
    const QString overridden = env.value(QStringLiteral("LUMORA_ADDIN_EXPORT_DIR"));
    if (!overridden.isEmpty()) return QDir::cleanPath(overridden);
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) return QDir(runtime).filePath(QStringLiteral("lumora-impress"));
#ifdef Q_OS_UNIX
    const QString user = QString::number(::getuid());
#else
    const QString user = env.value(QStringLiteral("USERNAME"));
#endif
    return QDir(QDir::tempPath()).filePath(QStringLiteral("lumora-impress-") + user);
}

// Expects a resolved path, since its folder is compared with resolved ones. The folder must match
// exactly, so a file in a subfolder doesn't qualify. Spending comes last, so a file that fails an
// earlier test isn't used up.
Result<void> PageGrants::spendAddinAnswer(const QString &path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString exports = resolved(exportDir_);
    const bool inExports = folder == exports && usersAlone(QFileInfo(exports));
    if (!inExports && folder != resolved(tempDir_))
        return refuse(
            QStringLiteral("the add-in answers with files in %1 or %2 only").arg(exportDir_, tempDir_));
    if (!info.isFile() || !ownedByUser(info)) return refuse(QStringLiteral("it is not a file of this user"));
    // Writing a file sets its modification time: the add-in's answer is new.
    const qint64 age = info.lastModified().secsTo(QDateTime::currentDateTime());
    // Time stamps slightly ahead of the clock are accepted too: ages from -60 to 60 seconds pass,
    // 61 does not.
    if (age > AddinPictureSeconds || age < -AddinPictureSeconds)
        return refuse(QStringLiteral("the add-in did not just write it"));
    std::lock_guard lock(mutex_);
    // Testing and recording are one step under the lock, so of two requests for the same version
    // just one succeeds. A rewritten file has a new time or size, hence a new key, and can be read
    // again.
    if (!spentAnswers_.emplace(path, info.lastModified().toMSecsSinceEpoch(), info.size()).second)
        return refuse(QStringLiteral("the add-in's answer was read already"));
    return {};
}

QString PageGrants::resolved(const QString &path) {
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString existing = clean;
    QStringList rest;
    // Climbs to the nearest existing ancestor, collecting the missing names. If "/u/link" points
    // to "/data" and "/u/link/new/a.png" doesn't exist, `rest` becomes "new", "a.png" and the
    // result is "/data/new/a.png".
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        // A root is its own parent; without this stop, a root that doesn't exist would loop
        // forever.
        if (parent == existing) break;
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString base = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() is empty for a path that doesn't exist, which happens when the loop
    // stopped at such a root.
    if (base.isEmpty()) base = existing;
    for (const QString &part : rest) base = QDir(base).filePath(part);
    return QDir::cleanPath(base);
}

void PageGrants::add(const QString &path, Kind kind, const QString &who) {
    const QString r = resolved(path);
    {
        std::lock_guard lock(mutex_);
        // Duplicates are kept: a path handed out twice has two entries, and grantedBy() names the
        // earlier one.
        grants_.push_back({r, kind, who, QDateTime::currentDateTimeUtc()});
    }
    // Indexed by Kind, so the order must follow the enum; the same holds for the names in
    // grantedBy().
    static const char *names[] = {"open", "save", "folder"};
    log::info(log::Commands, "page in {} was handed {} by the {} dialog", who, r, names[int(kind)]);
}

void PageGrants::grantOpened(const QString &path, const QString &who) { add(path, Kind::Opened, who); }
void PageGrants::grantSaved(const QString &path, const QString &who) { add(path, Kind::Saved, who); }
void PageGrants::grantFolderChosen(const QString &path, const QString &who) {
    add(path, Kind::FolderChosen, who);
}

std::optional<QString> PageGrants::grantedBy(const QString &path, Kind kind, FileUse use) const {
    std::lock_guard lock(mutex_);
    for (const Grant &g : grants_) {
        // An exact match, not within(): a chosen folder's grant doesn't extend to the files inside
        // it.
        if (g.kind != kind || g.path != path) continue;
        bool ok = false;
        switch (kind) {
        case Kind::Opened:
            ok = use == FileUse::Read || use == FileUse::ReadText || use == FileUse::Inspect;
            break;
        case Kind::Saved:
            ok = use == FileUse::Read || use == FileUse::ReadText || use == FileUse::Write ||
                 use == FileUse::Inspect;
            break;
        case Kind::FolderChosen: ok = use == FileUse::Inspect; break;
        }
        if (!ok) continue;
        static const char *names[] = {"dialog.open", "dialog.save", "dialog.open (folder)"};
        return QStringLiteral("%1 (%2)").arg(QLatin1String(names[int(kind)]), g.who);
    }
    return std::nullopt;
}

// A store value that is blank, unreadable or not text falls back to the default. An empty result,
// from a relative value or an unknown parent folder, means there is no cache folder. The path
// isn't resolved yet; check() does that.
QString PageGrants::cacheFolder() const {
    QString value;
    if (places_.store) {
        const auto r = places_.store->read(keys::Cache);
        if (r && r.value()) value = textOf(*r.value()).valueOr(QString());
    }
    if (value.trimmed().isEmpty()) {
        const QString base = places_.localAppData ? places_.localAppData() : QString();
        if (base.isEmpty()) return {};
        value = keys::cacheDefault(base);
    }
    value = QDir::fromNativeSeparators(value);
    if (QDir::isRelativePath(value)) return {};
    return QDir::cleanPath(value);
}

// `folder` must be resolved, like the members it is compared with. With the home at "/home/u",
// "/home" is refused for holding it and "/home/u/x" for lying directly in it, while "/home/u/x/y"
// passes both tests.
Result<void> PageGrants::usableAsCache(const QString &folder) const {
    if (folder.isEmpty()) return refuse(QStringLiteral("no cache folder is set"));
    if (QDir(folder).isRoot()) return refuse(QStringLiteral("it is a root folder"));
    if (within(home_, folder)) return refuse(QStringLiteral("it is or holds the home folder"));
    if (QFileInfo(folder).path() == home_)
        return refuse(QStringLiteral("it is a top-level folder of the home folder"));
    // These can be set to places outside the home folder, so the tests above may miss them. Just
    // the folder itself is refused, not what lies below it.
    for (auto where : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                       QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation,
                       QStandardPaths::MusicLocation, QStandardPaths::MoviesLocation}) {
        const QString place = QStandardPaths::writableLocation(where);
        if (!place.isEmpty() && folder == resolved(place))
            return refuse(QStringLiteral("it is a user folder"));
    }
    // Tested both ways, because the cache folder may be removed with all it holds: neither may
    // contain the other.
    if (within(storeDir_, folder) || within(folder, storeDir_))
        return refuse(QStringLiteral("it holds the store"));
    if (within(privateDir_, folder) || within(folder, privateDir_))
        return refuse(QStringLiteral("it holds the program's own files"));
    return {};
}

QString PageGrants::defaultCacheFolder() const {
    const QString base = places_.localAppData ? places_.localAppData() : QString();
    return base.isEmpty() ? QString() : resolved(keys::cacheDefault(base));
}

bool PageGrants::writeMarker(const QString &folder) {
    QSaveFile f(QDir(folder).filePath(QLatin1String(MarkerName)));
    // QSaveFile puts the file in place at commit(), so a failed write leaves no partial marker
    // behind.
    return f.open(QIODevice::WriteOnly) && f.write(MarkerText) == MarkerText.size() && f.commit();
}

bool PageGrants::hasMarker(const QString &folder) {
    const QFileInfo info(QDir(folder).filePath(QLatin1String(MarkerName)));
    if (!info.isFile() || info.isSymLink()) return false;
    QFile f(info.filePath());
    // Reads one byte more than the text, so a longer file that merely begins with it doesn't count
    // as a marker.
    return f.open(QIODevice::ReadOnly) && f.read(MarkerText.size() + 1) == MarkerText;
}

// Usability is tested before mkpath(), so an unsuitable folder is never created. Repeating the
// call is harmless: an existing folder is accepted and a marked one isn't written again.
bool PageGrants::prepareDefaultCache() {
    const QString folder = defaultCacheFolder();
    if (const Result<void> usable = usableAsCache(folder); !usable) {
        log::warn(log::Base, "the default cache folder {} is not used: {}", folder, usable.error().text);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        log::warn(log::Base, "cannot make the cache folder {}", folder);
        return false;
    }
    if (hasMarker(folder)) return true;
    if (!writeMarker(folder)) {
        log::warn(log::Base, "cannot mark the cache folder {}", folder);
        return false;
    }
    return true;
}

// Expects both paths resolved and `path` within `cache`. A marked folder allows each use; a
// missing one that may be made allows Inspect and its own creation; any other allows Inspect of
// the folder itself and nothing more.
Result<Granted> PageGrants::checkCache(const QString &path, const QString &cache, FileUse use) {
    if (const Result<void> usable = usableAsCache(cache); !usable)
        return refuse(QStringLiteral("%1 cannot be the cache folder: %2").arg(cache, usable.error().text));
    const QFileInfo info(cache);
    bool marked = info.isDir() && !info.isSymLink() && hasMarker(cache);
    bool chosen = false;
    {
        std::lock_guard lock(mutex_);
        for (const Grant &g : grants_) chosen = chosen || (g.kind == Kind::FolderChosen && g.path == cache);
    }
    const bool ours = cache == defaultCacheFolder() || chosen;
    // A folder the user chose in this run, or the default, is adopted: marked
    // the first time it is used as the cache folder.
    if (!marked && ours && info.isDir() && !info.isSymLink()) {
        // Whichever use gets here first adopts the folder, even an Inspect. If the marker can't be
        // written, the folder stays unmarked and the stricter rules below apply.
        marked = writeMarker(cache);
        if (marked) log::info(log::Commands, "{} adopted as the cache folder", cache);
    }
    if (marked) {
        if (use == FileUse::RemoveDir && path == cache) {
            std::lock_guard lock(mutex_);
            // Removing the folder takes its marker along, so without this note a folder known just
            // from the store value could not be made again. It is noted when the removal is
            // granted, before it runs.
            clearedCaches_.insert(cache);
        }
        return Granted{.by = QStringLiteral("cache folder"),
                       .markAsCache = use == FileUse::CreateDir && path == cache};
    }
    bool cleared = false;
    {
        std::lock_guard lock(mutex_);
        cleared = clearedCaches_.count(cache) > 0;
    }
    // Made by the program: the default, a chosen folder, or one it emptied.
    if (!info.exists() && (ours || cleared)) {
        if (use == FileUse::Inspect) return Granted{.by = QStringLiteral("cache folder")};
        // Just the folder itself may be made here. Creating "sub" inside it, or writing a file
        // there, is refused until the folder exists and is marked.
        if (use == FileUse::CreateDir && path == cache)
            return Granted{.by = QStringLiteral("cache folder"), .markAsCache = true};
    }
    // Lets a page ask whether the configured folder exists, or how much space it has, without
    // opening its contents.
    if (use == FileUse::Inspect && path == cache) return Granted{.by = QStringLiteral("cache folder")};
    return refuse(QStringLiteral("the cache folder %1 carries no mark of this program").arg(cache));
}

// Has side effects: it may mark a cache folder, note a removal or spend an add-in answer, so call
// it once per request.
Result<Granted> PageGrants::check(const QString &path, FileUse use) {
    const QString r = resolved(path);
    const auto refused = [&](const QString &why) {
        // The log gets the resolved path, while the page is told the path it asked for.
        log::warn(log::Commands, "page file access refused: {} {}: {}", useName(use), r, why);
        return refuse(QStringLiteral("refused to %1 %2: %3").arg(QLatin1String(useName(use)), path, why));
    };

    // Removal is tested in the other direction as well: deleting a parent folder would delete the
    // store with it.
    if (within(r, storeDir_) || (use == FileUse::RemoveDir && within(storeDir_, r)))
        return refused(QStringLiteral("it holds the program's store"));
    if (within(r, privateDir_) || (use == FileUse::RemoveDir && within(privateDir_, r)))
        return refused(QStringLiteral("it holds the program's own files"));
    // The marker is what proves a folder is the cache, so a page may read it but not write it.
    if (QFileInfo(r).fileName() == QLatin1String(MarkerName) && use != FileUse::Read &&
        use != FileUse::ReadText && use != FileUse::Inspect)
        return refused(QStringLiteral("the cache marker is the program's"));

    if (use != FileUse::RemoveDir && use != FileUse::CreateDir) {
        for (Kind k : {Kind::Opened, Kind::Saved, Kind::FolderChosen})
            if (auto by = grantedBy(r, k, use)) return Granted{.by = std::move(*by)};
    }

    // Kept rather than returned at once, because a picture inside the cache folder's path may
    // still pass as an add-in answer below.
    QString cacheRefusal;
    const QString cache = cacheFolder();
    if (!cache.isEmpty()) {
        const QString c = resolved(cache);
        if (within(r, c)) {
            Result<Granted> g = checkCache(r, c, use);
            if (g) return g;
            cacheRefusal = g.error().text;
        }
    }

    QString answerRefusal;
    // Tried last because success uses the answer up: a file already covered by a dialog or the
    // cache folder isn't spent. ReadText and Inspect don't get this far.
    if (use == FileUse::Read && pictureName(r)) {
        const Result<void> answer = spendAddinAnswer(r);
        if (answer) return Granted{.by = QStringLiteral("add-in picture"), .picturesOnly = true};
        answerRefusal = answer.error().text;
    }
    // When both attempts failed, the cache folder's reason is the one reported.
    if (!cacheRefusal.isEmpty()) return refused(cacheRefusal);
    if (!answerRefusal.isEmpty()) return refused(answerRefusal);
    if (use == FileUse::RemoveDir)
        return refused(QStringLiteral("only the program's marked cache folder can be removed"));
    return refused(QStringLiteral("it was not handed to the page by a dialog, the add-in or the program"));
}

}  // namespace lumora
