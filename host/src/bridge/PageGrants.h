#pragma once

#include "core/Result.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace lumora {

class Store;

// What a file command wants to do with a path.
enum class FileUse {
    Read,       // fs.readFile: bytes
    ReadText,   // fs.readTextFile
    Write,      // fs.writeFile, fs.writeTextFile
    CreateDir,  // fs.createDir
    RemoveDir,  // fs.removeDir
    Inspect,    // fs.exists, fs.freeSpace
};

const char *useName(FileUse use);

// What allowed a file request, and what follows from it. A refused request
// gets an Error instead, whose text is for the page and the log.
struct Granted {
    QString by;                 // "dialog.save (main)", "cache folder", "add-in picture"
    bool picturesOnly = false;  // the bytes read must be a picture or a presentation
    bool markAsCache = false;   // a folder made by this request becomes the cache folder
};

// Which paths pages may touch, and how: one table, consulted by every fs.*
// command in one place (PageFiles), never scattered.
//
// A page reaches only what the user or the program handed it:
// - a path a file dialog returned in this run: a file chosen to open (read),
//   a file chosen to save (read and write), a folder chosen (its free space,
//   and it may become the cache folder);
// - pictures the add-in answered with (the selected shape, a slide and its
//   picture): read-only, once per answer. The add-in answers each page on
//   the page's own connection, so the host cannot see the path itself; what
//   it can see is where the add-in writes them: a file directly inside the
//   add-in's export folder (see addinExportFolder; it counts only while it
//   is the user's alone) or directly inside the system's temporary folder,
//   the user's own, changed within the last minute, whose name and first
//   bytes are PNG, JPEG or a presentation package. Read once, that version
//   of the file is spent;
// - the cache folder (the "cache" store value, or its default): what is
//   inside it, once it carries the marker file the program writes when it
//   makes or adopts the folder. Removing it needs the marker, and a folder
//   such as the home, a top-level user folder or one holding the store is
//   never taken as the cache folder whatever "cache" says.
// Nothing under the store's folder or the program's private folder is ever
// reachable. Grants last for the
// run; they are kept in memory only.
class PageGrants {
public:
    struct Places {
        QString storeDir;                       // the store's folder
        std::shared_ptr<Store> store;           // where "cache" is read
        std::function<QString()> localAppData;  // the default cache folder's parent
        QString privateDir = {};                // the program's own files (updates, engine cache)
        QString addinExportDir = {};            // empty: addinExportFolder() of this process
        QString tempDir = {};                   // empty: the system's temporary folder
    };
    // A fresh add-in picture is one changed within this many seconds.
    static constexpr int AddinPictureSeconds = 60;
    static constexpr const char *MarkerName = ".lumora-cache";

    explicit PageGrants(Places places);

    // A dialog answered `path` to the page in window `who`.
    void grantOpened(const QString &path, const QString &who);
    void grantSaved(const QString &path, const QString &who);
    void grantFolderChosen(const QString &path, const QString &who);

    // May touch the disk (markers, file types): call off the UI thread.
    Result<Granted> check(const QString &path, FileUse use);

    // The default cache folder, made (or adopted) and marked at start-up.
    // False when it cannot be made or is not usable as a cache folder.
    bool prepareDefaultCache();

    // The cache folder as it stands (store value or default), absolute.
    QString cacheFolder() const;

    // Writes the marker into `folder`.
    static bool writeMarker(const QString &folder);
    static bool hasMarker(const QString &folder);

    // Where the add-in writes the pictures it answers with:
    // LUMORA_ADDIN_EXPORT_DIR when set; else "lumora-impress" in
    // XDG_RUNTIME_DIR when that is set; else "lumora-impress-<uid>" in the
    // system's temporary folder. The add-in computes it the same way.
    static QString addinExportFolder(
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

    // `path` with every existing part resolved (links followed), the rest
    // appended as given.
    static QString resolved(const QString &path);

private:
    enum class Kind { Opened, Saved, FolderChosen };
    struct Grant {
        QString path;  // resolved
        Kind kind;
        QString who;
        QDateTime at;
    };

    void add(const QString &path, Kind kind, const QString &who);
    // Who handed the page `resolvedPath` with a grant of `kind` that allows
    // `use`: "dialog.save (main)"; nothing when no such grant was made.
    std::optional<QString> grantedBy(const QString &resolvedPath, Kind kind, FileUse use) const;
    // An error saying why, when `folder` can never be the cache folder.
    Result<void> usableAsCache(const QString &folder) const;
    QString defaultCacheFolder() const;
    Result<Granted> checkCache(const QString &path, const QString &cache, FileUse use);
    // The resolved `path` is a fresh add-in picture, spent by this call; an
    // error saying why not otherwise.
    Result<void> spendAddinAnswer(const QString &path);

    Places places_;
    QString home_;
    QString storeDir_;    // resolved
    QString privateDir_;  // resolved
    QString exportDir_, tempDir_;
    mutable std::mutex mutex_;
    std::vector<Grant> grants_;
    std::set<std::tuple<QString, qint64, qint64>> spentAnswers_;  // path, modification time, size
    std::set<QString> clearedCaches_;  // removed by "Clear cache" in this run: may be made again
};

}  // namespace lumora
