#pragma once

#include <QJsonObject>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace lumora {

// The structure archives the protein page downloads from: the page's source
// name, and the setting that holds the archive's address (scheme and host).
struct StructureArchiveSetting {
    const char *source;
    const char *env;  // also the build setting without its "LUMORA_" prefix
};
inline constexpr StructureArchiveSetting StructureArchiveSettings[] = {
    {"pdb", "LUMORA_PDB_ARCHIVE"},
    {"pdb-dev", "LUMORA_PDB_DEV_ARCHIVE"},
    {"swissmodel", "LUMORA_SWISSMODEL_ARCHIVE"},
    {"alphafolddb", "LUMORA_ALPHAFOLDDB_ARCHIVE"},
    {"modelarchive", "LUMORA_MODELARCHIVE_ARCHIVE"},
    {"pubchem", "LUMORA_PUBCHEM_ARCHIVE"},
};

// What the build compiled in (host/CMakeLists.txt: LUMORA_RELEASE,
// LUMORA_SERVICES, LUMORA_UPDATE_*, ...). Empty addresses are derived from
// `services`; an empty update key is the development key.
struct BuildSettings {
    bool release = false;
    QString services;
    QString accountBase, materialBase, paletteBase, supportBase, versionManifest, echoUrl, structureBase;
    QString updateEndpoint, updatePublicKey;
    QString materialKeyPhrase;
    // Source name -> archive address; an empty one is structureBase + "/" + source.
    QMap<QString, QString> structureArchives;

    static BuildSettings compiledIn();
};

// Configuration compiled into the program. In a development build the
// defaults point at the local stand-ins and LUMORA_* environment variables
// override each value. A release build takes the update endpoint and key
// from the build only; its service addresses may still be overridden. The
// pages receive the same values (toPageJson), so host and pages never
// disagree.
struct AppConfig {
    QString identifier;                        // "com.lumora.l"
    QString version;                           // the host's own version
    QString accountBase;                       // LUMORA_ACCOUNT_BASE
    QString materialBase;                      // LUMORA_MATERIAL_BASE
    QString paletteBase;                       // LUMORA_PALETTE_BASE
    QString supportBase;                       // LUMORA_SUPPORT_BASE
    QString versionManifest;                   // LUMORA_VERSION_MANIFEST (about page)
    QString echoUrl;                           // LUMORA_ECHO_URL (offline detection)
    QString structureBase;                     // LUMORA_STRUCTURE_BASE: where the archive stand-ins live
    QMap<QString, QString> structureArchives;  // source -> address, StructureArchiveSettings
    QString addinHost;                         // pages connect here; the host uses "localhost"
    int addinPort = 10123;                     // LUMORA_ADDIN_PORT
    QString materialKeyPhrase;                 // LUMORA_MATERIAL_KEY_PHRASE
    QString updateEndpoint;                    // LUMORA_UPDATE_ENDPOINT
    QString updatePublicKey;                   // LUMORA_UPDATE_PUBKEY: base64 of a minisign public-key file
    // LUMORA_MEDIA_ORIGINS: where material pictures are shown from (comma-
    // separated origins); by default the material, account and support
    // services' (the stand-ins in development).
    QStringList mediaOrigins;
    qint64 httpReplyLimit =
        qint64(64) * 1024 * 1024;  // LUMORA_HTTP_REPLY_LIMIT: bytes a page's reply may have
    // LUMORA_START_MARKS=1: each window's first page tells the add-in when it
    // has drawn (for the start-up benchmark, which plays the add-in).
    bool startMarks = false;

    // Every origin pages may reach through the host: the services, the
    // structure archives, the update endpoint and the media origins.
    QStringList pageOrigins() const;

    static AppConfig fromEnvironment();
    static AppConfig fromEnvironment(const QProcessEnvironment &environment, const BuildSettings &build);
    QJsonObject toPageJson() const;
};

}  // namespace lumora
