/*
 * Builds the configuration in layers: an environment variable wins over the build's own value,
 * which wins over an address derived from one services base. A release build starts from an almost
 * empty environment, so the same code then yields the build's values. Filling the values and
 * judging them are separate calls: fromEnvironment accepts what it finds, and
 * checkReleaseAddresses afterwards refuses what a release may not talk to, with isLoopbackHost
 * recognising this machine. The page origins and the page JSON are computed from the finished
 * values.
 */
#include "app/Config.h"

#include "BuildConfig.h"
#include "app/UpdateKey.h"
#include "contract/Contract.h"

#include <QHostAddress>
#include <QProcessEnvironment>
#include <QUrl>

#include <iterator>
#include <optional>

namespace lumora {

namespace {

// A variable that is set but empty counts as unset, so the environment can replace a value but not
// blank it.
QString env(const QProcessEnvironment &e, const char *name, const QString &fallback) {
    const QString v = e.value(QString::fromLatin1(name));
    return v.isEmpty() ? fallback : v;
}

QString orElse(const QString &value, const QString &fallback) { return value.isEmpty() ? fallback : value; }

// "scheme://host[:port]" of an http(s) address as written (no default port
// added: a policy source and an origin compare alike); empty otherwise.
QString originText(const QString &address) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    // QUrl gives an IPv6 host without its brackets. They are put back below, since the colons of
    // the address could not be told from the one before the port otherwise.
    QString host = url.host().toLower();
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    // The port is -1 when the address names none, and nothing is appended then. Path, query and
    // user name are dropped.
    return scheme + QStringLiteral("://") + host +
           (url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
}

}  // namespace

// Copies the build's values as they are. An address left empty stays empty here and is derived
// later, in fromEnvironment.
BuildSettings BuildSettings::compiledIn() {
    BuildSettings b;
    b.release = LUMORA_BUILD_RELEASE;
    b.selfUpdate = LUMORA_BUILD_SELF_UPDATE;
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
    // Paired by position with StructureArchiveSettings, so a new archive must take the same place
    // in both lists; the assertion below compares only their lengths.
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

// Each service address is chosen by the same nesting: env picks the variable if it has text, else
// orElse picks the build's address, else the services base plus a fixed path. With a base S and
// nothing else set, the account base is S/account.
AppConfig AppConfig::fromEnvironment(const QProcessEnvironment &environment, const BuildSettings &b) {
    // A release consults no address of the environment: its services are the ones it was built for.
    QProcessEnvironment e = environment;
    if (b.release) {
        // Emptying the environment, instead of testing for a release at each setting, means that a
        // setting read from e further down is closed in a release without extra code. This covers
        // the media origins, the reply limit and the start marks too.
        e = QProcessEnvironment();
        if (environment.contains(QStringLiteral("LUMORA_ADDIN_PORT")))
            e.insert(QStringLiteral("LUMORA_ADDIN_PORT"),
                     environment.value(QStringLiteral("LUMORA_ADDIN_PORT")));
    }
    // Moves every service address that has neither a variable nor a build value of its own.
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
    // Needs c.structureBase in its final form, so this loop stays after the line that sets it: the
    // fallback for "pdb" is that base plus "/pdb".
    for (const StructureArchiveSetting &archive : StructureArchiveSettings) {
        const QString source = QString::fromLatin1(archive.source);
        const QString standIn = c.structureBase + QLatin1Char('/') + source;
        c.structureArchives.insert(source,
                                   env(e, archive.env, orElse(b.structureArchives.value(source), standIn)));
    }
    c.addinHost = QStringLiteral("127.0.0.1");
    bool ok = false;
    const int port = e.value(QStringLiteral("LUMORA_ADDIN_PORT")).toInt(&ok);
    // A missing variable, "abc", 0 and 65536 all end at 10123.
    c.addinPort = ok && port > 0 && port < 65536 ? port : 10123;
    c.materialKeyPhrase = env(e, "LUMORA_MATERIAL_KEY_PHRASE", b.materialKeyPhrase);
    c.startMarks = e.value(QStringLiteral("LUMORA_START_MARKS")) == QLatin1String("1");
    c.release = b.release;
    c.selfUpdate = b.selfUpdate;
    // What may replace the program is decided by the build alone in a release.
    const QString endpoint = orElse(b.updateEndpoint, b.services + QStringLiteral("/updates/latest.json"));
    const QString key = orElse(b.updatePublicKey, QString::fromLatin1(DefaultUpdatePublicKey));
    // The default endpoint is built on b.services, so in a development build LUMORA_DEV_SERVICES
    // does not move it; LUMORA_UPDATE_ENDPOINT does.
    c.updateEndpoint = b.release ? endpoint : env(e, "LUMORA_UPDATE_ENDPOINT", endpoint);
    c.updatePublicKey = b.release ? key : env(e, "LUMORA_UPDATE_PUBKEY", key);
    const QString media = e.value(QStringLiteral("LUMORA_MEDIA_ORIGINS"));
    c.mediaOrigins = media.isEmpty() ? QStringList{c.materialBase, c.accountBase, c.supportBase}
                                     : media.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Reduced to origins before the duplicates go: three default bases that differ only in their
    // path become one entry. Text that is no http or https address turns empty and is dropped
    // next.
    for (QString &o : c.mediaOrigins) o = originText(o.trimmed());
    c.mediaOrigins.removeAll(QString());
    c.mediaOrigins.removeDuplicates();
    // Text that is no number, zero or a negative number leaves the default of 64 MiB in place.
    const qint64 limit = e.value(QStringLiteral("LUMORA_HTTP_REPLY_LIMIT")).toLongLong(&ok);
    if (ok && limit > 0) c.httpReplyLimit = limit;
    return c;
}

namespace {

// An IPv4 address in the forms the C library's resolver accepts: one to four
// parts, each decimal, octal (leading 0) or hexadecimal (0x), the last one
// filling the remaining bytes ("127.1" is 127.0.0.1, "2130706433" too).
std::optional<quint32> classicIPv4(const QString &host) {
    // Returns nothing as soon as a part is not a number, which tells the caller that the host is a
    // name or an IPv6 address.
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 4) return std::nullopt;
    quint64 values[4] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &p = parts[i];
        if (p.isEmpty()) return std::nullopt;
        int base = 10;
        QString digits = p;
        // Only a lower-case prefix is recognised; isLoopbackHost lowers the text first. A bare
        // "0x" counts as zero. In the octal branch "0177" is 127, while "08" is no number at all.
        if (p.startsWith(QLatin1String("0x"))) {
            base = 16;
            digits = p.mid(2);
            if (digits.isEmpty()) digits = QStringLiteral("0");
        } else if (p.size() > 1 && p.startsWith(QLatin1Char('0'))) {
            base = 8;
        }
        bool ok = false;
        values[i] = digits.toULongLong(&ok, base);
        if (!ok) return std::nullopt;
    }
    // For "127.1" the first part gives 127 << 24 = 2130706432, the last may be at most 2^24 - 1 =
    // 16777215, and together they make 2130706433, which is 127.0.0.1.
    const qsizetype last = parts.size() - 1;
    quint64 address = 0;
    for (qsizetype i = 0; i < last; ++i) {
        if (values[i] > 0xff) return std::nullopt;
        address |= values[i] << (24 - 8 * i);
    }
    const quint64 room = last == 0 ? 0xffffffffULL : (1ULL << (32 - 8 * last)) - 1;
    if (values[last] > room) return std::nullopt;
    return quint32(address | values[last]);
}

bool loopbackOrUnspecified(quint32 v4) { return (v4 >> 24) == 127 || v4 == 0; }

}  // namespace

// Decides from the text alone and looks no name up. Case, brackets and trailing dots go first, so
// that "LOCALHOST." and "[::1]" meet the comparisons in their plain form.
bool isLoopbackHost(const QString &rawHost) {
    QString host = rawHost.toLower();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    while (host.endsWith(QLatin1Char('.'))) host.chop(1);
    if (host.isEmpty()) return true;  // no host: nothing but this machine
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    // Any host that reads as IPv4 is settled here, either way; IPv6 addresses and names go on.
    if (const auto v4 = classicIPv4(host)) return loopbackOrUnspecified(*v4);
    QHostAddress address;
    if (!address.setAddress(host)) return false;  // a name
    bool mapped = false;
    const quint32 inner = address.toIPv4Address(&mapped);
    if (mapped) return loopbackOrUnspecified(inner);
    return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6);
}

// Does not look at the release flag itself, so the caller decides when the check applies. Refusals
// are collected, not returned at the first, so one failure lists them all.
Result<void> AppConfig::checkReleaseAddresses() const {
    QList<std::pair<QString, QString>> addresses = {
        {QStringLiteral("account service"), accountBase},
        {QStringLiteral("material service"), materialBase},
        {QStringLiteral("palette service"), paletteBase},
        {QStringLiteral("support service"), supportBase},
        {QStringLiteral("version manifest"), versionManifest},
        {QStringLiteral("echo endpoint"), echoUrl},
        {QStringLiteral("structure base"), structureBase},
    };
    for (auto it = structureArchives.cbegin(); it != structureArchives.cend(); ++it)
        addresses.append({it.key() + QStringLiteral(" archive"), it.value()});
    // Where a package manager does the updating, the endpoint is left out and cannot make the
    // check fail.
    if (selfUpdate) addresses.append({QStringLiteral("update manifest"), updateEndpoint});
    QStringList refused;
    for (const auto &[what, address] : addresses) {
        // Strict parsing makes a malformed address invalid, and so refused, where the tolerant
        // mode would try to repair it.
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https"))
            refused << QStringLiteral("%1 %2 is not https").arg(what, address);
        else if (isLoopbackHost(url.host(QUrl::FullyEncoded)))
            refused << QStringLiteral("%1 %2 is this machine").arg(what, address);
    }
    if (refused.isEmpty()) return {};
    return fail(QStringLiteral("refused"), QStringLiteral("a release build refuses its addresses: ") +
                                               refused.join(QStringLiteral("; ")));
}

// Each address passes through originText, so services that share a host and port give one origin,
// and an address that is not http or https adds none.
QStringList AppConfig::pageOrigins() const {
    QStringList all{accountBase,     materialBase, paletteBase,   supportBase,
                    versionManifest, echoUrl,      updateEndpoint};
    for (const QString &archive : structureArchives) all << archive;
    all << mediaOrigins;
    QStringList origins;
    for (const QString &a : all)
        if (const QString o = originText(a); !o.isEmpty()) origins << o;
    origins.removeDuplicates();
    return origins;
}

// The keys come from the contract's constants. The reply limit, the media origins and the update
// endpoint and key are not handed over; of updating, the pages learn only whether the program or
// the package does it.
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
        {pageconfig::Updates, selfUpdate ? QStringLiteral("program") : QStringLiteral("package")},
    };
}

}  // namespace lumora
