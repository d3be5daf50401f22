/*
 * Decides how an update is to be installed, derives a plain file name from its address, and puts
 * its bytes on disk. One writer replaces an existing path by renaming; the other places a package
 * in a fresh folder for an installer to read. Both push the bytes to disk before setting the final
 * permissions, and stop with an error at the first step that fails. The functions keep no state
 * between calls except the folders left on disk.
 */
#include "updater/Install.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumora {

// The part before the first dash picks the rules: "linux-x86_64" gives "linux". Extensions are
// compared in lower case, so "Setup.EXE" counts as ".exe". The first bytes matter only on Linux,
// and only after the package extensions have been ruled out.
InstallAction installActionFor(const QString &platform, const QString &fileName, const QByteArray &head) {
    const QString os = platform.section(u'-', 0, 0);
    const QString name = fileName.toLower();
    auto endsWithAny = [&name](std::initializer_list<const char *> exts) {
        for (const char *e : exts)
            if (name.endsWith(QLatin1String(e))) return true;
        return false;
    };
    if (os == QLatin1String("windows"))
        return endsWithAny({".exe", ".msi"}) ? InstallAction::RunInstallerAndQuit
                                             : InstallAction::Unsupported;
    if (os == QLatin1String("darwin"))
        return endsWithAny({".dmg", ".pkg"}) ? InstallAction::OpenWithSystem : InstallAction::Unsupported;
    if (os == QLatin1String("linux")) {
        if (endsWithAny({".deb", ".rpm"})) return InstallAction::OpenWithSystem;
        // The literal is split because E is a hex digit: written in one piece, the escape would
        // swallow it. A head shorter than these four bytes does not match.
        if (head.startsWith("\x7f"
                            "ELF"))
            return InstallAction::ReplaceExecutable;
    }
    return InstallAction::Unsupported;
}

QString cacheFileName(const QUrl &url) {
    QString name = url.fileName(QUrl::FullyDecoded);
    // Replaces each unwanted character by one underscore: "my app(1).deb" becomes "my_app_1_.deb".
    // Leading dots then go, so ".." ends up empty and, like an address ending in a slash, falls
    // back to the fixed name.
    for (QChar &c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'-' || c == u'_';
        if (!ok) c = u'_';
    }
    while (name.startsWith(u'.')) name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("update.bin") : name;
}

Result<void> writeFileAtomically(const QString &path, const QByteArray &bytes, bool executable) {
    const auto fail = [](const QString &why) { return lumora::fail(QStringLiteral("io"), why); };
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("cannot create folder %1").arg(target.absolutePath()));

    // The same folder keeps the rename within one file system, where it can replace the target in
    // a single step.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return fail(
            QStringLiteral("cannot create a file in %1: %2").arg(target.absolutePath(), tmp.errorString()));
    // The flush empties Qt's own buffer; without it the fsync below could miss bytes that have not
    // reached the system yet.
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(tmp.fileName(), tmp.errorString()));
#ifdef Q_OS_UNIX
    if (::fsync(tmp.handle()) != 0) return fail(QStringLiteral("cannot sync %1").arg(tmp.fileName()));
#endif
    // The temporary file starts out private to its owner; this widens it to 0644, or 0755 when
    // executable, before it appears under the final name.
    QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable) perms |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!tmp.setPermissions(perms))
        return fail(QStringLiteral("cannot set permissions of %1").arg(tmp.fileName()));
    tmp.close();

    std::error_code ec;
    // std::filesystem::rename replaces an existing file, whereas QFile::rename refuses to.
    std::filesystem::rename(std::filesystem::path(tmp.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec)
        return fail(
            QStringLiteral("cannot replace %1: %2").arg(path, QString::fromLocal8Bit(ec.message().c_str())));
    // Until this point each early return lets `tmp` delete the unfinished file. Its name has now
    // moved to the target, so nothing is left to remove.
    tmp.setAutoRemove(false);
    return {};
}

namespace {

// Links the folders made below to the clean-up that finds them: after a change, folders under the
// former prefix would no longer be removed.
constexpr const char *StagePrefix = "update-";

constexpr QFileDevice::Permissions OwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

}  // namespace

// `name` must be a bare file name, such as cacheFileName gives, because it is joined to the folder
// as it is. Each call removes the earlier stage folders, so a path answered before stops being
// valid.
Result<QString> stagePackage(const QString &downloadDir, const QString &name, const QByteArray &bytes,
                             bool executable) {
    if (!QDir().mkpath(downloadDir) || !QFile::setPermissions(downloadDir, OwnerOnlyFolder))
        return fail(QStringLiteral("io"),
                    QStringLiteral("cannot make the folder %1 the user's alone").arg(downloadDir));
    // What earlier checks handed over has been installed or given up.
    QDir dir(downloadDir);
    for (const QString &old : dir.entryList({QLatin1String(StagePrefix) + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(dir.filePath(old)).removeRecursively();

    // QTemporaryDir makes the folder with mode 0700 under a name nobody
    // could have guessed and taken first.
    QTemporaryDir stage(dir.filePath(QLatin1String(StagePrefix) + QStringLiteral("XXXXXX")));
    if (!stage.isValid())
        return fail(QStringLiteral("io"),
                    QStringLiteral("cannot make a folder in %1: %2").arg(downloadDir, stage.errorString()));
    // The folder has to outlive this function for the installer. If a later step fails it stays
    // behind, and the next call clears it away.
    stage.setAutoRemove(false);
    const QString path = stage.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size() ||
        !out.flush())
        return fail(QStringLiteral("io"), QStringLiteral("cannot write %1: %2").arg(path, out.errorString()));
#ifdef Q_OS_UNIX
    if (::fsync(out.handle()) != 0)
        return fail(QStringLiteral("io"), QStringLiteral("cannot sync %1").arg(path));
#endif
    out.close();
    // Write permission is dropped only after the bytes are written: the mode ends as 0400, or 0500
    // when executable.
    QFileDevice::Permissions perms = QFileDevice::ReadOwner;
    if (executable) perms |= QFileDevice::ExeOwner;
    if (!QFile::setPermissions(path, perms))
        return fail(QStringLiteral("io"), QStringLiteral("cannot set permissions of %1").arg(path));

    // The copy is what the installer reads: it must be the verified bytes.
    QFile back(path);
    // Reads through a new QFile by path, as a later reader would. Failing to open counts as a
    // mismatch, and both answer "refused" rather than "io".
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes)
        return fail(QStringLiteral("refused"),
                    QStringLiteral("%1 does not read back as the verified package").arg(path));
    return path;
}

}  // namespace lumora
