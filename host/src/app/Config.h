#pragma once

#include <QJsonObject>
#include <QString>

namespace lumora {

// Configuration compiled into the program. The defaults point at the local
// stand-ins of the remote services; LUMORA_* environment variables override
// each value for development and tests. The pages receive the same values
// (toPageJson), so host and pages never disagree.
struct AppConfig {
    QString identifier;         // "com.lumora.l"
    QString version;            // the host's own version
    QString accountBase;        // LUMORA_ACCOUNT_BASE
    QString materialBase;       // LUMORA_MATERIAL_BASE
    QString paletteBase;        // LUMORA_PALETTE_BASE
    QString supportBase;        // LUMORA_SUPPORT_BASE
    QString versionManifest;    // LUMORA_VERSION_MANIFEST (about page)
    QString echoUrl;            // LUMORA_ECHO_URL (offline detection)
    QString structureBase;      // LUMORA_STRUCTURE_BASE
    QString addinHost;          // pages connect here; the host uses "localhost"
    int addinPort = 10123;      // LUMORA_ADDIN_PORT
    QString materialKeyPhrase;  // LUMORA_MATERIAL_KEY_PHRASE
    QString updateEndpoint;     // LUMORA_UPDATE_ENDPOINT
    QString updatePublicKey;    // LUMORA_UPDATE_PUBKEY: base64 of a minisign public-key file

    static AppConfig fromEnvironment();
    QJsonObject toPageJson() const;
};

}  // namespace lumora
