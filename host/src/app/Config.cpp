#include "app/Config.h"

#include "app/UpdateKey.h"

#include <QProcessEnvironment>

namespace lumora {

namespace {

// The stand-ins' addresses (tools/dev-services). A release build replaces
// them at configure time with the deployed services.
constexpr const char *DevServices = "http://127.0.0.1:18080";

QString env(const QProcessEnvironment &e, const char *name, const QString &fallback) {
    const QString v = e.value(QString::fromLatin1(name));
    return v.isEmpty() ? fallback : v;
}

}  // namespace

AppConfig AppConfig::fromEnvironment() {
    const auto e = QProcessEnvironment::systemEnvironment();
    const QString dev = env(e, "LUMORA_DEV_SERVICES", QString::fromLatin1(DevServices));
    AppConfig c;
    c.identifier = QStringLiteral("com.lumora.l");
    c.version = QStringLiteral(LUMORA_VERSION);
    c.accountBase = env(e, "LUMORA_ACCOUNT_BASE", dev + QStringLiteral("/account"));
    c.materialBase = env(e, "LUMORA_MATERIAL_BASE", dev + QStringLiteral("/material"));
    c.paletteBase = env(e, "LUMORA_PALETTE_BASE", dev + QStringLiteral("/palette"));
    c.supportBase = env(e, "LUMORA_SUPPORT_BASE", dev + QStringLiteral("/support"));
    c.versionManifest =
        env(e, "LUMORA_VERSION_MANIFEST", dev + QStringLiteral("/site/static/lumora-version.json"));
    c.echoUrl = env(e, "LUMORA_ECHO_URL", dev + QStringLiteral("/echo"));
    c.structureBase = env(e, "LUMORA_STRUCTURE_BASE", dev + QStringLiteral("/archives"));
    c.addinHost = QStringLiteral("127.0.0.1");
    bool ok = false;
    const int port = e.value(QStringLiteral("LUMORA_ADDIN_PORT")).toInt(&ok);
    c.addinPort = ok && port > 0 && port < 65536 ? port : 10123;
    c.materialKeyPhrase = env(e, "LUMORA_MATERIAL_KEY_PHRASE", QStringLiteral("tavolk4718"));
    c.updateEndpoint = env(e, "LUMORA_UPDATE_ENDPOINT", dev + QStringLiteral("/updates/latest.json"));
    c.updatePublicKey = env(e, "LUMORA_UPDATE_PUBKEY", QString::fromLatin1(DefaultUpdatePublicKey));
    return c;
}

QJsonObject AppConfig::toPageJson() const {
    return QJsonObject{
        {QStringLiteral("accountBase"), accountBase},
        {QStringLiteral("materialBase"), materialBase},
        {QStringLiteral("paletteBase"), paletteBase},
        {QStringLiteral("supportBase"), supportBase},
        {QStringLiteral("versionManifest"), versionManifest},
        {QStringLiteral("echoUrl"), echoUrl},
        {QStringLiteral("structureBase"), structureBase},
        {QStringLiteral("addinHost"), addinHost},
        {QStringLiteral("addinPort"), addinPort},
        {QStringLiteral("materialKeyPhrase"), materialKeyPhrase},
        {QStringLiteral("version"), version},
    };
}

}  // namespace lumora
