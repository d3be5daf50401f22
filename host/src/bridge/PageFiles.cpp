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

#include <optional>

namespace lumora {

namespace {

// What a file operation answers: ok + result, or the error text.
struct Outcome {
    bool ok;
    QJsonValue value;
};

Outcome done(const QJsonValue &value = QJsonValue::Null) { return {true, value}; }

Outcome failed(const char *what, const QString &path, const QString &why) {
    const QString text = QStringLiteral("failed to %1 %2: %3").arg(QLatin1String(what), path, why);
    log::warn(log::Commands, "{}", text);
    return {false, text};
}

// The path argument: absolute, cleaned, never relative to our working
// directory. Whether the page may use it is PageGrants' decision.
std::optional<QString> absolutePath(Args &a, QString &error) {
    const QString raw = a.text("path");
    if (!a.ok()) {
        error = a.error().toString();
        return std::nullopt;
    }
    const QString path = QDir::fromNativeSeparators(raw);
    if (path.trimmed().isEmpty()) {
        error = QStringLiteral("invalid args: `path` is empty");
        return std::nullopt;
    }
    if (path.contains(QChar(0))) {
        error = QStringLiteral("invalid args: `path` contains a NUL character");
        return std::nullopt;
    }
    if (QDir::isRelativePath(path)) {
        error = QStringLiteral("invalid args: `path` must be absolute (%1)").arg(raw);
        return std::nullopt;
    }
    return QDir::cleanPath(path);
}

using Work = std::function<Outcome(const GrantCheck &)>;

// Runs `work` on the files executor, once the grant table allows `use` of
// `path` (the one place every file command is checked), and answers with
// its outcome.
void offThread(Executor &files, PageGrants &grants, const QString &path, FileUse use, Reply reply,
               Work work) {
    const bool queued = files.run([&grants, path, use, reply, work = std::move(work)](std::stop_token) {
        const GrantCheck grant = grants.check(path, use);
        if (!grant.allowed) return reply(false, grant.why);
        const Outcome o = work(grant);
        reply(o.ok, o.value);
    });
    if (!queued) reply(false, QStringLiteral("the application is shutting down"));
}

// Registers a file command: checks `path` and whatever else `prepare` reads
// on the UI thread (an argument error goes into `error`), then runs the work
// it returns off that thread.
template <typename Prepare>
void addFileOp(CommandTable &t, Executor &files, PageGrants &grants, QLatin1String name, FileUse use,
               Prepare prepare) {
    t.add(name, [&files, &grants, use, prepare](const QJsonObject &args, const CallContext &, Reply reply) {
        Args a(args);
        QString error;
        const auto path = absolutePath(a, error);
        if (!path) return reply(false, error);
        Work work = prepare(*path, a, error);
        if (!a.ok()) return reply(false, a.error());
        if (!error.isEmpty()) return reply(false, error);
        offThread(files, grants, *path, use, std::move(reply), std::move(work));
    });
}

// Bytes of the type their name says: PNG, JPEG or a presentation package.
bool pictureBytes(const QString &path, const QByteArray &b) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return b.startsWith("\x89PNG\r\n\x1a\n");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return b.startsWith("\xff\xd8\xff");
    if (suffix == QLatin1String("pptx")) return b.startsWith("PK\x03\x04");
    return false;
}

std::optional<QByteArray> readAll(const QString &path, QString &why) {
    QFile f(path);
    if (QFileInfo(path).isDir()) {
        why = QStringLiteral("is a directory");
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        why = f.errorString();
        return std::nullopt;
    }
    return bytes;
}

// Writes through a temporary file and renames, so a failed write never leaves
// a half-written file in place of the old one.
Outcome writeAll(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return failed("write", path, f.errorString());
    if (f.write(bytes) != bytes.size() || !f.commit()) return failed("write", path, f.errorString());
    return done();
}

}  // namespace

void addFiles(CommandTable &t, Executor &files, PageGrants &grants) {
    addFileOp(t, files, grants, commands::FsReadFile, FileUse::Read,
              [](const QString &path, Args &, QString &) -> Work {
                  return [path](const GrantCheck &grant) {
                      QString why;
                      const auto bytes = readAll(path, why);
                      if (!bytes) return failed("read", path, why);
                      if (grant.picturesOnly && !pictureBytes(path, *bytes)) {
                          log::warn(log::Commands, "page file access refused: read {}: not a picture", path);
                          return Outcome{
                              false,
                              QStringLiteral("refused to read %1: it is not a picture or a presentation")
                                  .arg(path)};
                      }
                      return done(QString::fromLatin1(bytes->toBase64()));
                  };
              });

    addFileOp(t, files, grants, commands::FsReadTextFile, FileUse::ReadText,
              [](const QString &path, Args &, QString &) -> Work {
                  return [path](const GrantCheck &) {
                      QString why;
                      const auto bytes = readAll(path, why);
                      if (!bytes) return failed("read", path, why);
                      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                      const QString text = utf8.decode(*bytes);
                      if (utf8.hasError())
                          return failed("read", path, QStringLiteral("the file is not UTF-8 text"));
                      return done(text);
                  };
              });

    addFileOp(t, files, grants, commands::FsWriteFile, FileUse::Write,
              [](const QString &path, Args &a, QString &error) -> Work {
                  const QString base64 = a.text("base64");
                  if (!a.ok()) return {};
                  auto bytes = decodeBase64(base64.toLatin1());
                  if (!bytes) {
                      error = QStringLiteral("invalid args: `base64` is not base64");
                      return {};
                  }
                  return [path, data = *bytes](const GrantCheck &) { return writeAll(path, data); };
              });

    addFileOp(t, files, grants, commands::FsWriteTextFile, FileUse::Write,
              [](const QString &path, Args &a, QString &) -> Work {
                  const QString contents = a.text("contents");
                  if (!a.ok()) return {};
                  return
                      [path, data = contents.toUtf8()](const GrantCheck &) { return writeAll(path, data); };
              });

    addFileOp(
        t, files, grants, commands::FsCreateDir, FileUse::CreateDir,
        [](const QString &path, Args &a, QString &) -> Work {
            const bool recursive = a.boolean("recursive");
            if (!a.ok()) return {};
            return [path, recursive](const GrantCheck &grant) {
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
            };
        });

    addFileOp(t, files, grants, commands::FsRemoveDir, FileUse::RemoveDir,
              [](const QString &path, Args &a, QString &) -> Work {
                  const bool recursive = a.boolean("recursive");
                  if (!a.ok()) return {};
                  return [path, recursive](const GrantCheck &) {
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
                  };
              });

    addFileOp(t, files, grants, commands::FsExists, FileUse::Inspect,
              [](const QString &path, Args &, QString &) -> Work {
                  return [path](const GrantCheck &) { return done(QFileInfo::exists(path)); };
              });

    // Bytes the user may still write on the volume that holds `path`. A
    // folder not made yet (a cache folder just chosen) is measured on the
    // volume of its nearest existing parent, where it will be made.
    addFileOp(t, files, grants, commands::FsFreeSpace, FileUse::Inspect,
              [](const QString &path, Args &, QString &) -> Work {
                  return [path](const GrantCheck &) {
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
                      return done(double(volume.bytesAvailable()));
                  };
              });
}

}  // namespace lumora
