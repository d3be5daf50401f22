#pragma once

#include "core/Result.h"
#include "updater/Semver.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

namespace lumora {

// One download in the update manifest.
struct UpdatePackage {
    QUrl url;
    QString signature;  // base64 of the minisign .sig file text
};

// The update manifest:
//   {"version": "1.4.0", "notes": "...", "pub_date": "2024-05-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "...", "signature": "..."}, ...}}
struct UpdateManifest {
    Semver version;
    QString versionText;  // as written in the manifest
    QString notes;
    QString pubDate;
    QMap<QString, UpdatePackage> platforms;

    // Parses the manifest. version and platforms are required; a platform
    // entry without a usable url or signature is left out with a warning, so
    // one broken entry does not stop the others.
    static Result<UpdateManifest> parse(const QByteArray &json);
};

// The manifest key of a target: "linux-x86_64", "windows-x86_64",
// "darwin-aarch64", ... from an operating-system name as QSysInfo reports it
// ("linux", "winnt", "darwin") and a CPU architecture ("x86_64", "i386",
// "arm64", "arm").
QString platformKey(const QString &kernelType, const QString &cpuArchitecture);

// The key of the platform this program was built for.
QString currentPlatformKey();

}  // namespace lumora
