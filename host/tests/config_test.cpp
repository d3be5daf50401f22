// The compiled-in configuration: development builds take every LUMORA_*
// override, a release build takes the update endpoint and key from the build
// only. And the application icon on the windows and in the desktop file.

#include "app/Config.h"
#include "app/AppIcon.h"
#include "app/UpdateKey.h"
#include "test_support.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// These reach a configuration only when passed to fromEnvironment(), so the test process's own
// environment plays no part. LUMORA_PALETTE_BASE is left out on purpose of use: the development
// test then sees one address that keeps its built value.
QProcessEnvironment overrides() {
    QProcessEnvironment e;
    e.insert("LUMORA_ACCOUNT_BASE", "http://a.test/account");
    e.insert("LUMORA_MATERIAL_BASE", "http://a.test/material");
    e.insert("LUMORA_UPDATE_ENDPOINT", "http://evil.test/latest.json");
    e.insert("LUMORA_UPDATE_PUBKEY", "RWevil");
    e.insert("LUMORA_MATERIAL_KEY_PHRASE", "other");
    e.insert("LUMORA_ADDIN_PORT", "20123");
    e.insert("LUMORA_START_MARKS", "1");
    return e;
}

// Names no update endpoint, update key or support address, so the tests can see what
// fromEnvironment() fills in for them.
BuildSettings development() {
    BuildSettings b;
    b.services = "http://127.0.0.1:18080";
    b.materialKeyPhrase = "tavolk4718";
    return b;
}

// Support and updates have hosts of their own, apart from services, so an expected value shows
// which setting it came from. No structure archives are set here; tests that need separate ones
// add them.
BuildSettings release() {
    BuildSettings b;
    b.release = true;
    b.services = "https://services.example";
    b.supportBase = "https://help.example/support";
    b.updateEndpoint = "https://updates.example/latest.json";
    b.updatePublicKey = "RWrelease";
    b.materialKeyPhrase = "tavolk4718";
    return b;
}

}  // namespace

TEST(Config, DevelopmentBuildDefaultsToTheStandInsAndTakesEveryOverride) {
    const AppConfig plain = AppConfig::fromEnvironment({}, development());
    EXPECT_EQ(plain.accountBase, "http://127.0.0.1:18080/account");
    EXPECT_EQ(plain.structureBase, "http://127.0.0.1:18080/archives");
    EXPECT_EQ(plain.updateEndpoint, "http://127.0.0.1:18080/updates/latest.json");
    EXPECT_EQ(plain.updatePublicKey, QString::fromLatin1(DefaultUpdatePublicKey));
    EXPECT_EQ(plain.addinPort, 10123);
    EXPECT_FALSE(plain.startMarks);

    const AppConfig c = AppConfig::fromEnvironment(overrides(), development());
    EXPECT_EQ(c.accountBase, "http://a.test/account");
    EXPECT_EQ(c.materialBase, "http://a.test/material");
    // The one address not overridden still comes from the services base, so overriding the account
    // or material address does not move its neighbours.
    EXPECT_EQ(c.paletteBase, "http://127.0.0.1:18080/palette");
    EXPECT_EQ(c.updateEndpoint, "http://evil.test/latest.json");
    EXPECT_EQ(c.updatePublicKey, "RWevil");
    EXPECT_EQ(c.materialKeyPhrase, "other");
    EXPECT_EQ(c.addinPort, 20123);
    EXPECT_TRUE(c.startMarks);
}

TEST(Config, ReleaseBuildTakesOnlyWhatItWasBuiltWith) {
    // Every address the environment could name, the stand-ins' among them:
    // a sign-in's derived password must not go where the environment says.
    QProcessEnvironment e = overrides();
    // This names a whole services base, not one address. The expectations on services.example
    // below would fail for every address that followed it.
    e.insert("LUMORA_DEV_SERVICES", "http://[::1]:18080");
    e.insert("LUMORA_PALETTE_BASE", "https://evil.test/palette");
    e.insert("LUMORA_SUPPORT_BASE", "https://evil.test/support");
    e.insert("LUMORA_VERSION_MANIFEST", "https://evil.test/v.json");
    e.insert("LUMORA_ECHO_URL", "https://evil.test/echo");
    e.insert("LUMORA_STRUCTURE_BASE", "https://evil.test/archives");
    e.insert("LUMORA_PDB_ARCHIVE", "https://evil.test");
    e.insert("LUMORA_MATERIAL_KEY_PHRASE", "other");
    const AppConfig c = AppConfig::fromEnvironment(e, release());
    EXPECT_EQ(c.updateEndpoint, "https://updates.example/latest.json");
    EXPECT_EQ(c.updatePublicKey, "RWrelease");
    EXPECT_EQ(c.accountBase, "https://services.example/account");
    EXPECT_EQ(c.materialBase, "https://services.example/material");
    EXPECT_EQ(c.paletteBase, "https://services.example/palette");
    EXPECT_EQ(c.supportBase, "https://help.example/support");
    EXPECT_EQ(c.versionManifest, "https://services.example/site/static/lumora-version.json");
    EXPECT_EQ(c.echoUrl, "https://services.example/echo");
    EXPECT_EQ(c.structureBase, "https://services.example/archives");
    EXPECT_EQ(c.structureArchives.value("pdb"), "https://services.example/archives/pdb");
    EXPECT_EQ(c.materialKeyPhrase, "tavolk4718");
    // The pages get their addresses from this JSON and not from the fields above, so the release
    // value is checked there as well.
    EXPECT_EQ(c.toPageJson().value("supportBase").toString(), "https://help.example/support");
    EXPECT_FALSE(c.toPageJson().value("accountBase").toString().contains("evil"));
    // What is no address stays open: the add-in's port on loopback.
    EXPECT_EQ(c.addinPort, 20123);
}

TEST(Config, LoopbackInAnySpelling) {
    for (const char *host : {"localhost",
                             "LOCALHOST",
                             "localhost.",
                             "api.localhost",
                             "127.0.0.1",
                             "127.1",
                             "127.0.1",
                             "127.255.255.254",
                             "2130706433",
                             "0x7f000001",
                             "0x7f.1",
                             "0177.0.0.1",
                             "017700000001",
                             "[::1]",
                             "::1",
                             "[0:0:0:0:0:0:0:1]",
                             "[::ffff:127.0.0.1]",
                             "[::ffff:7f00:1]",
                             "0.0.0.0",
                             "0",
                             "[::]",
                             ""})
        EXPECT_TRUE(isLoopbackHost(QString::fromLatin1(host))) << host;
    for (const char *host :
         {"services.example", "127.example.com", "localhost.example", "mylocalhost", "10.0.0.1", "128.0.0.1",
          "1.127.0.0", "[2001:db8::1]", "[::ffff:10.0.0.1]", "0x80.1", "256.0.0.1"})
        EXPECT_FALSE(isLoopbackHost(QString::fromLatin1(host))) << host;
}

TEST(Config, ReleaseAddressesAreHttpsAndNotThisMachine) {
    // Takes the settings by value, so each call returns a changed copy. Giving every archive its
    // own https address keeps the archives from following the services base, which the cases below
    // make bad.
    const auto withArchives = [](BuildSettings b) {
        for (const StructureArchiveSetting &a : StructureArchiveSettings)
            b.structureArchives.insert(a.source, QStringLiteral("https://%1.archive.test").arg(a.source));
        return b;
    };
    // The unchanged settings must pass first; otherwise the refusals below would prove nothing
    // about the one value each of them changes.
    EXPECT_TRUE(AppConfig::fromEnvironment({}, withArchives(release())).checkReleaseAddresses().ok());

    struct Case {
        const char *services;
        const char *refused;  // what the error names
    } cases[] = {
        {"http://services.example", "is not https"},
        {"https://127.0.0.1:18080", "is this machine"},
        {"https://[::1]:18080", "is this machine"},
        {"https://127.1", "is this machine"},
        {"https://2130706433", "is this machine"},
        {"https://LocalHost", "is this machine"},
        {"https://[::ffff:127.0.0.1]", "is this machine"},
        {"ftp://services.example", "is not https"},
        {"", "is not https"},
    };
    for (const Case &c : cases) {
        BuildSettings b = withArchives(release());
        b.services = QString::fromLatin1(c.services);
        // release() puts support on its own https host, which would stay good whatever the
        // services base is.
        b.supportBase.clear();
        const auto checked = AppConfig::fromEnvironment({}, b).checkReleaseAddresses();
        // An assertion that ends the test, because the next lines read error(), which only a
        // refused check has.
        ASSERT_FALSE(checked.ok()) << c.services;
        EXPECT_TRUE(checked.error().text.contains(QString::fromLatin1(c.refused)))
            << qPrintable(checked.error().text);
        // The message must say which address is refused as well as why. The account address has no
        // setting of its own here, so it goes bad with every services base in the table.
        EXPECT_TRUE(checked.error().text.contains(QStringLiteral("account service")))
            << qPrintable(checked.error().text);
    }

    // One archive left on plain http is named by itself.
    BuildSettings b = withArchives(release());
    // Replaces the https address that withArchives() put under the same key; the other archives
    // and the services stay https. The phrase must therefore occur exactly once in the message.
    b.structureArchives.insert("pdb", "http://pdb.archive.test");
    const auto checked = AppConfig::fromEnvironment({}, b).checkReleaseAddresses();
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error().text.count(QStringLiteral("is not https")), 1)
        << qPrintable(checked.error().text);
    EXPECT_TRUE(checked.error().text.contains(QStringLiteral("pdb archive")))
        << qPrintable(checked.error().text);

    // Without its own updater the update endpoint is not used, so not checked.
    BuildSettings packaged = withArchives(release());
    packaged.selfUpdate = false;
    // This address breaks both rules, being plain http and on loopback, so a passing check shows
    // that the endpoint was skipped and not merely found acceptable.
    packaged.updateEndpoint = "http://127.0.0.1/latest.json";
    const AppConfig c = AppConfig::fromEnvironment({}, packaged);
    EXPECT_TRUE(c.checkReleaseAddresses().ok());
    EXPECT_EQ(c.toPageJson().value("updates").toString(), "package");
    EXPECT_EQ(AppConfig::fromEnvironment({}, development()).toPageJson().value("updates").toString(),
              "program");
}

TEST(Config, EachStructureArchiveIsItsOwnSetting) {
    // Development: the stand-ins, one path per archive under the structure base.
    const AppConfig plain = AppConfig::fromEnvironment({}, development());
    // The loop below walks the same table the configuration is built from, so it would not notice
    // an archive missing from both. The fixed number does.
    ASSERT_EQ(plain.structureArchives.size(), 6);
    for (const StructureArchiveSetting &a : StructureArchiveSettings)
        EXPECT_EQ(plain.structureArchives.value(a.source),
                  QStringLiteral("http://127.0.0.1:18080/archives/") + a.source);

    // Each address is overridden by itself, the others stay.
    QProcessEnvironment e;
    e.insert("LUMORA_PDB_ARCHIVE", "https://pdb.test");
    e.insert("LUMORA_PUBCHEM_ARCHIVE", "https://chem.test");
    const AppConfig c = AppConfig::fromEnvironment(e, development());
    EXPECT_EQ(c.structureArchives.value("pdb"), "https://pdb.test");
    EXPECT_EQ(c.structureArchives.value("pubchem"), "https://chem.test");
    // "pdb-dev" begins with "pdb" but is a separate key, so the override for "pdb" must not reach
    // it.
    EXPECT_EQ(c.structureArchives.value("pdb-dev"), "http://127.0.0.1:18080/archives/pdb-dev");

    // A release compiles the six addresses in; the pages receive them.
    BuildSettings b = release();
    for (const StructureArchiveSetting &a : StructureArchiveSettings)
        b.structureArchives.insert(a.source,
                                   QStringLiteral("https://") + a.source + QStringLiteral(".archive.test"));
    const QJsonObject page =
        AppConfig::fromEnvironment({}, b).toPageJson().value("structureArchives").toObject();
    EXPECT_EQ(page.size(), 6);
    EXPECT_EQ(page.value("swissmodel").toString(), "https://swissmodel.archive.test");
    EXPECT_EQ(page.value("modelarchive").toString(), "https://modelarchive.archive.test");
}

TEST(Config, ThisBuildIsADevelopmentBuild) {
    // These are the settings the test program itself was compiled with, so building the tests as a
    // release fails here.
    const BuildSettings b = BuildSettings::compiledIn();
    EXPECT_FALSE(b.release);
    EXPECT_EQ(AppConfig::fromEnvironment({}, b).updatePublicKey, QString::fromLatin1(DefaultUpdatePublicKey));
}

TEST(AppIcon, WindowsInstallersAndTheDesktopFileHaveTheIcon) {
    const QList<QSize> sizes = applicationIcon().availableSizes();
    for (int side : {32, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;

    // The desktop file names the icon by the application identifier.
    const QString desktop = QString::fromUtf8(
        test::readFile(QStringLiteral(LUMORA_SOURCE_DIR "/packaging/linux/com.lumora.l.desktop")));
    const QString identifier = AppConfig::fromEnvironment({}, BuildSettings::compiledIn()).identifier;
    // The line breaks on both sides make this a whole-line match: a longer identifier or another
    // key ending in "Icon=" does not pass. The Exec check below leaves its end open, so arguments
    // may follow the program name.
    EXPECT_TRUE(desktop.contains("\nIcon=" + identifier + "\n")) << desktop.toStdString();
    EXPECT_TRUE(desktop.contains("\nExec=lumora")) << desktop.toStdString();

    // The Windows and macOS icon files hold the three sizes as PNG images.
    const QByteArray ico = test::readFile(QStringLiteral(LUMORA_ICON_DIR "/icon-new.ico"));
    // An ICO file starts with a 6-byte header and one 16-byte entry per image, 54 bytes for three.
    // Stopping here on a shorter file keeps the raw reads below inside the data.
    ASSERT_GE(ico.size(), 6 + 3 * 16);
    EXPECT_EQ(qFromLittleEndian<quint16>(ico.constData() + 2), 1);  // an icon
    EXPECT_EQ(qFromLittleEndian<quint16>(ico.constData() + 4), 3);  // three images
    // The last four bytes of a directory entry, at offset 12, say where its image starts; for the
    // first entry that is byte 18 of the file.
    const quint32 firstOffset = qFromLittleEndian<quint32>(ico.constData() + 6 + 12);
    // mid() returns an empty array when the offset lies past the end, so a wrong offset fails the
    // comparison and reads nothing out of bounds.
    EXPECT_EQ(ico.mid(firstOffset, 4), QByteArray("\x89PNG"));
    const QByteArray icns = test::readFile(QStringLiteral(LUMORA_ICON_DIR "/icon-new.icns"));
    ASSERT_GE(icns.size(), 8);
    EXPECT_EQ(icns.left(4), QByteArray("icns"));
    // The length in an ICNS header is big-endian and counts the 8 header bytes too, so it must
    // equal the file size; a cut-off file fails here.
    EXPECT_EQ(qFromBigEndian<quint32>(icns.constData() + 4), quint32(icns.size()));
    // "ic08" is the type code of the 256 by 256 image.
    EXPECT_TRUE(icns.contains("ic08"));
}
