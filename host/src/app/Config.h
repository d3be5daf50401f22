#pragma once

#include "core/Result.h"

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
    bool selfUpdate = true;  // LUMORA_SELF_UPDATE: off where a package manager installs the program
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
// override each value. A release build takes every address, the material
// key phrase and the update endpoint and key from the build alone (only the
// add-in's loopback port stays open to LUMORA_ADDIN_PORT). The pages receive
// the same values (toPageJson), so host and pages never disagree.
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
    bool release = false;
    // The program updates itself; off when the system's package manager owns
    // the installed files (updates then come from there).
    bool selfUpdate = true;

    // Every origin pages may reach through the host: the services, the
    // structure archives, the update endpoint and the media origins.
    QStringList pageOrigins() const;

    static AppConfig fromEnvironment();
    static AppConfig fromEnvironment(const QProcessEnvironment &environment, const BuildSettings &build);
    QJsonObject toPageJson() const;

    // Every address a release talks to: https, and never this machine (in
    // any spelling of loopback). The failure names each address refused.
    Result<void> checkReleaseAddresses() const;
};

// True when `host` (as a URL gives it) names this machine: "localhost" and
// names under it, 127.0.0.0/8 in any IPv4 spelling the resolver accepts
// ("127.1", "2130706433", "0x7f.1"), ::1, IPv4-mapped loopback, and the
// unspecified addresses, which reach this machine too.
bool isLoopbackHost(const QString &host);

}  // namespace lumora
