#include "bridge/PageFiles.h"

#include "bridge/CommandTable.h"
#include "bridge/Executor.h"
#include "bridge/PageGrants.h"
#include "contract/Contract.h"
#include "core/Base64.h"
#include "logging/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>

namespace lumora {

namespace {

// A value for the page.
CommandResult answer(QJsonValue value) { return value; }

Error failed(const char *what, const QString &path, const QString &why) {
    const QString text = QStringLiteral("failed to %1 %2: %3").arg(QLatin1String(what), path, why);
    log::warn(log::Commands, "{}", text);
    return fail(QStringLiteral("io"), text);
}

Error invalid(const QString &text) { return fail(QStringLiteral("invalid_args"), text); }

// The path argument: absolute, cleaned, never relative to our working
// directory. Whether the page may use it is PageGrants' decision.
Result<QString> absolutePath(Args &a) {
    const QString raw = a.text("path");
    if (!a.ok()) return a.failure();
    const QString path = QDir::fromNativeSeparators(raw);
    if (path.trimmed().isEmpty()) return invalid(QStringLiteral("invalid args: `path` is empty"));
    if (path.contains(QChar(0)))
        return invalid(QStringLiteral("invalid args: `path` contains a NUL character"));
    if (QDir::isRelativePath(path))
        return invalid(QStringLiteral("invalid args: `path` must be absolute (%1)").arg(raw));
    return QDir::cleanPath(path);
}

// What a file command does once its path is allowed, on the files executor.
using Work = std::function<CommandResult(const Granted &)>;

// Runs `work` on the files executor, once the grant table allows `use` of
// `path` (the one place every file command is checked), and answers with
// its outcome.
void offThread(Executor &files, PageGrants &grants, const QString &path, FileUse use, Reply reply,
               Work work) {
    const bool queued = files.run([&grants, path, use, reply, work = std::move(work)](std::stop_token) {
        const Result<Granted> grant = grants.check(path, use);
        if (!grant) return reply(grant.error());
        reply(work(*grant));
    });
    if (!queued)
        reply(fail(QStringLiteral("shutting_down"), QStringLiteral("the application is shutting down")));
}

// Registers a file command: checks `path` and whatever else `prepare` reads
// on the UI thread (an argument it refuses is its error), then runs the work
// it returns off that thread.
template <typename Prepare>
void addFileOp(CommandTable &t, Executor &files, PageGrants &grants, QLatin1String name, FileUse use,
               Prepare prepare) {
    t.add(name, [&files, &grants, use, prepare](const QJsonObject &args, const CallContext &, Reply reply) {
        Args a(args);
        const Result<QString> path = absolutePath(a);
        if (!path) return reply(path.error());
        Result<Work> work = prepare(*path, a);
        if (!a.ok()) return reply(a.failure());
        if (!work) return reply(work.error());
        offThread(files, grants, *path, use, std::move(reply), std::move(work).value());
    });
}

// Bytes of the type their name says: PNG, JPEG or a presentation package.
bool pictureBytes(const QString &path, const QByteArray &b) {
    // The suffix selects the signature the content must start with, so a text file renamed to
    // "x.png" fails, and so does a file with another suffix. `PageGrants` has its own list of
    // these suffixes for judging names; a new type has to be added in both places.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return b.startsWith("\x89PNG\r\n\x1a\n");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return b.startsWith("\xff\xd8\xff");
    if (suffix == QLatin1String("pptx")) return b.startsWith("PK\x03\x04");
    return false;
}

Result<QByteArray> readAll(const QString &path) {
    QFile f(path);
    if (QFileInfo(path).isDir()) return failed("read", path, QStringLiteral("is a directory"));
    if (!f.open(QIODevice::ReadOnly)) return failed("read", path, f.errorString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return failed("read", path, f.errorString());
    return bytes;
}

// Writes through a temporary file and renames, so a failed write never leaves
// a half-written file in place of the old one.
CommandResult writeAll(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return failed("write", path, f.errorString());
    if (f.write(bytes) != bytes.size() || !f.commit()) return failed("write", path, f.errorString());
    return done();
}

}  // namespace

void addFiles(CommandTable &t, Executor &files, PageGrants &grants) {
    addFileOp(t, files, grants, commands::FsReadFile, FileUse::Read,
              [](const QString &path, Args &) -> Result<Work> {
                  return Work([path](const Granted &grant) -> CommandResult {
                      const auto bytes = readAll(path);
                      if (!bytes) return bytes.error();
                      if (grant.picturesOnly && !pictureBytes(path, *bytes)) {
                          log::warn(log::Commands, "page file access refused: read {}: not a picture", path);
                          return fail(
                              QStringLiteral("refused"),
                              QStringLiteral("refused to read %1: it is not a picture or a presentation")
                                  .arg(path));
                      }
                      return answer(QString::fromLatin1(bytes->toBase64()));
                  });
              });

    addFileOp(t, files, grants, commands::FsReadTextFile, FileUse::ReadText,
              [](const QString &path, Args &) -> Result<Work> {
                  return Work([path](const Granted &) -> CommandResult {
                      const auto bytes = readAll(path);
                      if (!bytes) return bytes.error();
                      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                      const QString text = utf8.decode(*bytes);
                      if (utf8.hasError())
                          return failed("read", path, QStringLiteral("the file is not UTF-8 text"));
                      return answer(text);
                  });
              });

    addFileOp(t, files, grants, commands::FsWriteFile, FileUse::Write,
              [](const QString &path, Args &a) -> Result<Work> {
                  const QString base64 = a.text("base64");
                  if (!a.ok()) return a.failure();
                  auto bytes = decodeBase64(base64.toLatin1());
                  if (!bytes) return invalid(QStringLiteral("invalid args: `base64` is not base64"));
                  return Work([path, data = *bytes](const Granted &) { return writeAll(path, data); });
              });

    addFileOp(
        t, files, grants, commands::FsWriteTextFile, FileUse::Write,
        [](const QString &path, Args &a) -> Result<Work> {
            const QString contents = a.text("contents");
            if (!a.ok()) return a.failure();
            return Work([path, data = contents.toUtf8()](const Granted &) { return writeAll(path, data); });
        });

    addFileOp(
        t, files, grants, commands::FsCreateDir, FileUse::CreateDir,
        [](const QString &path, Args &a) -> Result<Work> {
            const bool recursive = a.boolean("recursive");
            if (!a.ok()) return a.failure();
            return Work([path, recursive](const Granted &grant) -> CommandResult {
                const QFileInfo info(path);
                if (info.exists() && !info.isDir())
                    return failed("create directory", path, QStringLiteral("a file is in the way"));
                if (!recursive && info.exists())
                    return failed("create directory", path, QStringLiteral("it already exists"));
                if (!recursive && !QFileInfo(info.absolutePath()).isDir())
                    return failed("create directory", path, QStringLiteral("its parent does not exist"));
                const bool ok = recursive ? QDir().mkpath(path) : QDir().mkdir(path);
                if (!ok)
                    return failed("create directory", path, QStringLiteral("permission denied or I/O error"));
                // The program made the cache folder: it carries the program's mark.
                if (grant.markAsCache && !PageGrants::writeMarker(path))
                    return failed("mark the cache folder", path,
                                  QStringLiteral("permission denied or I/O error"));
                return done();
            });
        });

    addFileOp(t, files, grants, commands::FsRemoveDir, FileUse::RemoveDir,
              [](const QString &path, Args &a) -> Result<Work> {
                  const bool recursive = a.boolean("recursive");
                  if (!a.ok()) return a.failure();
                  return Work([path, recursive](const Granted &) -> CommandResult {
                      const QFileInfo info(path);
                      if (!info.exists())
                          return failed("remove directory", path, QStringLiteral("it does not exist"));
                      if (info.isSymLink())  // removing "through" a link would empty its target
                          return failed("remove directory", path, QStringLiteral("it is a symbolic link"));
                      if (!info.isDir())
                          return failed("remove directory", path, QStringLiteral("not a directory"));
                      // A page asking to wipe a whole drive or the home folder is a bug,
                      // never the user's intent.
                      if (QDir(path).isRoot() || QDir(path) == QDir::home())
                          return failed("remove directory", path,
                                        QStringLiteral("refusing to remove a root or home folder"));
                      QDir dir(path);
                      if (recursive) {
                          if (!dir.removeRecursively())
                              return failed("remove directory", path,
                                            QStringLiteral("some entries could not be removed"));
                      } else if (!QDir().rmdir(path)) {
                          return failed("remove directory", path,
                                        dir.isEmpty() ? QStringLiteral("permission denied or I/O error")
                                                      : QStringLiteral("it is not empty"));
                      }
                      return done();
                  });
              });

    addFileOp(t, files, grants, commands::FsExists, FileUse::Inspect,
              [](const QString &path, Args &) -> Result<Work> {
                  return Work([path](const Granted &) { return answer(QFileInfo::exists(path)); });
              });

    // Bytes the user may still write on the volume that holds `path`. A
    // folder not made yet (a cache folder just chosen) is measured on the
    // volume of its nearest existing parent, where it will be made.
    addFileOp(t, files, grants, commands::FsFreeSpace, FileUse::Inspect,
              [](const QString &path, Args &) -> Result<Work> {
                  return Work([path](const Granted &) -> CommandResult {
                      QString existing = path;
                      while (!QFileInfo::exists(existing)) {
                          const QString parent = QFileInfo(existing).path();
                          if (parent == existing) break;
                          existing = parent;
                      }
                      const QStorageInfo volume(existing);
                      if (!volume.isValid() || !volume.isReady())
                          return failed("read the free space of", path,
                                        QStringLiteral("no mounted volume holds it"));
                      return answer(double(volume.bytesAvailable()));
                  });
              });
}

}  // namespace lumora
