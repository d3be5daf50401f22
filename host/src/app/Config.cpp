#include "app/Config.h"

#include "BuildConfig.h"
#include "app/UpdateKey.h"
#include "contract/Contract.h"

#include <QProcessEnvironment>

#include <iterator>

namespace lumora {

namespace {

QString env(const QProcessEnvironment &e, const char *name, const QString &fallback) {
    const QString v = e.value(QString::fromLatin1(name));
    return v.isEmpty() ? fallback : v;
}

QString orElse(const QString &value, const QString &fallback) { return value.isEmpty() ? fallback : value; }

}  // namespace

BuildSettings BuildSettings::compiledIn() {
    BuildSettings b;
    b.release = LUMORA_BUILD_RELEASE;
    b.services = QStringLiteral(LUMORA_BUILD_SERVICES);
    b.accountBase = QStringLiteral(LUMORA_BUILD_ACCOUNT_BASE);
    b.materialBase = QStringLiteral(LUMORA_BUILD_MATERIAL_BASE);
    b.paletteBase = QStringLiteral(LUMORA_BUILD_PALETTE_BASE);
    b.supportBase = QStringLiteral(LUMORA_BUILD_SUPPORT_BASE);
    b.versionManifest = QStringLiteral(LUMORA_BUILD_VERSION_MANIFEST);
    b.echoUrl = QStringLiteral(LUMORA_BUILD_ECHO_URL);
    b.structureBase = QStringLiteral(LUMORA_BUILD_STRUCTURE_BASE);
    b.updateEndpoint = QStringLiteral(LUMORA_BUILD_UPDATE_ENDPOINT);
    b.updatePublicKey = QStringLiteral(LUMORA_BUILD_UPDATE_PUBKEY);
    b.materialKeyPhrase = QStringLiteral(LUMORA_BUILD_MATERIAL_KEY_PHRASE);
    const char *const archives[] = {LUMORA_BUILD_PDB_ARCHIVE,          LUMORA_BUILD_PDB_DEV_ARCHIVE,
                                    LUMORA_BUILD_SWISSMODEL_ARCHIVE,   LUMORA_BUILD_ALPHAFOLDDB_ARCHIVE,
                                    LUMORA_BUILD_MODELARCHIVE_ARCHIVE, LUMORA_BUILD_PUBCHEM_ARCHIVE};
    static_assert(std::size(archives) == std::size(StructureArchiveSettings));
    for (std::size_t i = 0; i < std::size(archives); ++i)
        b.structureArchives.insert(QString::fromLatin1(StructureArchiveSettings[i].source),
                                   QString::fromUtf8(archives[i]));
    return b;
}

AppConfig AppConfig::fromEnvironment() {
    return fromEnvironment(QProcessEnvironment::systemEnvironment(), BuildSettings::compiledIn());
}

AppConfig AppConfig::fromEnvironment(const QProcessEnvironment &e, const BuildSettings &b) {
    const QString services = env(e, "LUMORA_DEV_SERVICES", b.services);
    AppConfig c;
    c.identifier = QStringLiteral("com.lumora.l");
    c.version = QStringLiteral(LUMORA_VERSION);
    c.accountBase =
        env(e, "LUMORA_ACCOUNT_BASE", orElse(b.accountBase, services + QStringLiteral("/account")));
    c.materialBase =
        env(e, "LUMORA_MATERIAL_BASE", orElse(b.materialBase, services + QStringLiteral("/material")));
    c.paletteBase =
        env(e, "LUMORA_PALETTE_BASE", orElse(b.paletteBase, services + QStringLiteral("/palette")));
    c.supportBase =
        env(e, "LUMORA_SUPPORT_BASE", orElse(b.supportBase, services + QStringLiteral("/support")));
    c.versionManifest =
        env(e, "LUMORA_VERSION_MANIFEST",
            orElse(b.versionManifest, services + QStringLiteral("/site/static/lumora-version.json")));
    c.echoUrl = env(e, "LUMORA_ECHO_URL", orElse(b.echoUrl, services + QStringLiteral("/echo")));
    c.structureBase =
        env(e, "LUMORA_STRUCTURE_BASE", orElse(b.structureBase, services + QStringLiteral("/archives")));
    for (const StructureArchiveSetting &archive : StructureArchiveSettings) {
        const QString source = QString::fromLatin1(archive.source);
        const QString standIn = c.structureBase + QLatin1Char('/') + source;
        c.structureArchives.insert(source,
                                   env(e, archive.env, orElse(b.structureArchives.value(source), standIn)));
    }
    c.addinHost = QStringLiteral("127.0.0.1");
    bool ok = false;
    const int port = e.value(QStringLiteral("LUMORA_ADDIN_PORT")).toInt(&ok);
    c.addinPort = ok && port > 0 && port < 65536 ? port : 10123;
    c.materialKeyPhrase = env(e, "LUMORA_MATERIAL_KEY_PHRASE", b.materialKeyPhrase);
    c.startMarks = e.value(QStringLiteral("LUMORA_START_MARKS")) == QLatin1String("1");
    // What may replace the program is decided by the build alone in a release.
    const QString endpoint = orElse(b.updateEndpoint, b.services + QStringLiteral("/updates/latest.json"));
    const QString key = orElse(b.updatePublicKey, QString::fromLatin1(DefaultUpdatePublicKey));
    c.updateEndpoint = b.release ? endpoint : env(e, "LUMORA_UPDATE_ENDPOINT", endpoint);
    c.updatePublicKey = b.release ? key : env(e, "LUMORA_UPDATE_PUBKEY", key);
    return c;
}

QJsonObject AppConfig::toPageJson() const {
    QJsonObject archives;
    for (auto it = structureArchives.cbegin(); it != structureArchives.cend(); ++it)
        archives.insert(it.key(), it.value());
    return QJsonObject{
        {pageconfig::AccountBase, accountBase},
        {pageconfig::MaterialBase, materialBase},
        {pageconfig::PaletteBase, paletteBase},
        {pageconfig::SupportBase, supportBase},
        {pageconfig::VersionManifest, versionManifest},
        {pageconfig::EchoUrl, echoUrl},
        {pageconfig::StructureBase, structureBase},
        {pageconfig::StructureArchives, archives},
        {pageconfig::AddinHost, addinHost},
        {pageconfig::AddinPort, addinPort},
        {pageconfig::MaterialKeyPhrase, materialKeyPhrase},
        {pageconfig::Version, version},
    };
}

}  // namespace lumora
