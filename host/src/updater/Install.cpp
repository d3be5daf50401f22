/*
 * Decides how a downloaded update is to be applied, derives its file name and writes files in one
 * step. The three functions share no state, and none of them starts an installer: installActionFor
 * only names the action and leaves carrying it out to the caller.
 */
#include "updater/Install.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace lumora {

InstallAction installActionFor(const QString &platform, const QString &fileName, const QByteArray &head) {
    // The part before the first hyphen: "linux-x86_64" gives "linux".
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
        // Packages are recognised by name before the content is looked at, so a .deb or .rpm is
        // never taken for a replacement executable.
        if (endsWithAny({".deb", ".rpm"})) return InstallAction::OpenWithSystem;
        // The literal is split because a hex escape swallows every hex digit after it, and the E
        // of ELF is one.
        if (head.startsWith("\x7f"
                            "ELF"))
            return InstallAction::ReplaceExecutable;
    }
    return InstallAction::Unsupported;
}

QString cacheFileName(const QUrl &url) {
    // Decoding comes first, so escapes are filtered as the characters they stand for:
    // "my%20app.deb" becomes "my app.deb", then "my_app.deb".
    QString name = url.fileName(QUrl::FullyDecoded);
    for (QChar &c : name) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'.' || c == u'-' || c == u'_';
        if (!ok) c = u'_';
    }
    while (name.startsWith(u'.')) name.remove(0, 1);
    // An address that ends in a slash, or a name of dots only, has nothing left by now.
    return name.isEmpty() ? QStringLiteral("update.bin") : name;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, bool executable, QString *error) {
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(QStringLiteral("cannot create folder %1").arg(target.absolutePath()));

    // A rename is atomic only within one file system, hence the target's own folder. Until
    // auto-remove is switched off at the end, every failure return deletes the temporary file.
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return fail(
            QStringLiteral("cannot create a file in %1: %2").arg(target.absolutePath(), tmp.errorString()));
    if (tmp.write(bytes) != bytes.size() || !tmp.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(tmp.fileName(), tmp.errorString()));
#ifdef Q_OS_UNIX
    // flush() only hands the bytes to the system. Syncing before the rename keeps a crash from
    // leaving the new name on incomplete content.
    if (::fsync(tmp.handle()) != 0) return fail(QStringLiteral("cannot sync %1").arg(tmp.fileName()));
#endif
    // Set before the rename, so the file never appears under its final name with the temporary
    // file's owner-only mode.
    QFileDevice::Permissions perms =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (executable) perms |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    if (!tmp.setPermissions(perms))
        return fail(QStringLiteral("cannot set permissions of %1").arg(tmp.fileName()));
    tmp.close();

    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing target.
    std::filesystem::rename(std::filesystem::path(tmp.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec)
        return fail(
            QStringLiteral("cannot replace %1: %2").arg(path, QString::fromLocal8Bit(ec.message().c_str())));
    tmp.setAutoRemove(false);
    return true;
}

}  // namespace lumora
