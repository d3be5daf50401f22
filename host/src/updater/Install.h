#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace lumora {

// What to do with a verified update.
enum class InstallAction {
    ReplaceExecutable,    // Linux: an AppImage or plain executable replaces the running one
    OpenWithSystem,       // a package (.deb, .rpm, .dmg, .pkg) goes to the system's handler
    RunInstallerAndQuit,  // Windows: start the installer (.exe, .msi) and quit
    Unsupported,
};

// Decides from the platform key ("linux-x86_64"), the file name and the
// file's first bytes. On Linux an ELF file (AppImage or plain executable) is
// a replacement; nothing else is ever made executable.
InstallAction installActionFor(const QString &platform, const QString &fileName, const QByteArray &head);

// A file name for the download in the cache folder, taken from the last
// path segment of the address and reduced to [A-Za-z0-9._-] so that no
// address can name a path outside the folder.
QString cacheFileName(const QUrl &url);

// Writes bytes to path through a temporary file in the same folder that is
// then renamed over the path, so the path holds either the old or the new
// file, never a part. An executable file gets the execute bits.
Result<void> writeFileAtomically(const QString &path, const QByteArray &bytes, bool executable);

// Puts a verified package where nothing but this program can change it
// before the installer reads it: a fresh folder (owner-only) made inside
// `downloadDir` (made owner-only as well), the file in it read-only, and
// its bytes read back and compared with `bytes`. Folders of earlier
// downloads in `downloadDir` are removed first. Answers the file's path.
Result<QString> stagePackage(const QString &downloadDir, const QString &name, const QByteArray &bytes,
                             bool executable);

}  // namespace lumora
