/*
 * Turns the manifest's JSON into an UpdateManifest and builds the platform keys its packages are
 * listed under. A fault in the version or the platforms object ends parsing with an error, while a
 * broken platform entry is only skipped. A successful parse can therefore hold no packages at all,
 * and a caller must expect its key to be absent.
 */
#include "updater/Manifest.h"

#include "logging/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

namespace lumora {

Result<UpdateManifest> UpdateManifest::parse(const QByteArray &json) {
    const auto fail = [](const QString &why) { return lumora::fail(QStringLiteral("invalid"), why); };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + parseError.errorString());
    if (!doc.isObject()) return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = doc.object();

    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isString()) return fail(QStringLiteral("no version"));
    const auto semver = Semver::parse(version.toString());
    if (!semver)
        return fail(QStringLiteral("version \"%1\" is not a semantic version").arg(version.toString()));

    const QJsonValue platforms = root.value(QStringLiteral("platforms"));
    if (!platforms.isObject()) return fail(QStringLiteral("no platforms"));

    UpdateManifest m;
    m.version = *semver;
    m.versionText = version.toString();
    // Notes and date are optional: a missing or non-string value becomes an empty string, and the
    // date's format is not checked.
    m.notes = root.value(QStringLiteral("notes")).toString();
    m.pubDate = root.value(QStringLiteral("pub_date")).toString();
    const QJsonObject entries = platforms.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry that is not an object turns into an empty one, so it has no signature and is
        // skipped below.
        const QJsonObject entry = it.value().toObject();
        // StrictMode makes a malformed address invalid instead of repairing it. One without a
        // scheme, such as "files/app.deb", parses but is relative and is skipped too.
        const QUrl url(entry.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        const QString signature = entry.value(QStringLiteral("signature")).toString();
        if (!url.isValid() || url.isRelative() || signature.isEmpty()) {
            log::warn(log::Base, "update manifest: entry {} has no usable url or signature", it.key());
            continue;
        }
        m.platforms.insert(it.key(), UpdatePackage{url, signature});
    }
    return m;
}

// Maps Qt's names to the manifest's: "winnt" and "i386" give "windows-i686", "darwin" and "arm64"
// give "darwin-aarch64". Other names pass through in lower case.
QString platformKey(const QString &kernelType, const QString &cpuArchitecture) {
    QString os = kernelType.toLower();
    if (os == QLatin1String("winnt")) os = QStringLiteral("windows");
    QString arch = cpuArchitecture.toLower();
    if (arch == QLatin1String("i386"))
        arch = QStringLiteral("i686");
    else if (arch == QLatin1String("arm64"))
        arch = QStringLiteral("aarch64");
    else if (arch == QLatin1String("arm"))
        arch = QStringLiteral("armv7");
    return os + u'-' + arch;
}

QString currentPlatformKey() {
#if defined(Q_OS_WIN)
    const QString os = QStringLiteral("winnt");
#elif defined(Q_OS_MACOS)
    const QString os = QStringLiteral("darwin");
#else
    const QString os = QSysInfo::kernelType();
#endif
    return platformKey(os, QSysInfo::buildCpuArchitecture());
}

}  // namespace lumora
