// The updater: version rules, manifest, minisign verification, install
// hand-off, and whole checks against a loopback HTTP server with fixtures
// signed by keys made here.

#include "updater/Updater.h"
#include "app/UpdateKey.h"
#include "logging/Log.h"
#include "logging/LogInstall.h"
#include "test_support.h"
#include "updater/Install.h"
#include "updater/Manifest.h"
#include "updater/Minisign.h"
#include "updater/Semver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>
#include <sodium.h>

#include <optional>

using namespace lumora;

namespace {

// ---- fixtures ----------------------------------------------------------------

// A minisign key pair made with libsodium, writing files the way minisign does.
struct TestKey {
    // The sizes are the ones libsodium's Ed25519 calls need: 32 bytes for the public key, 64 for
    // the secret key, which holds the seed followed by the public key. The 8-byte id is a label
    // beside the key pair and is not derived from it.
    std::array<unsigned char, 32> pk{};
    std::array<unsigned char, 64> sk{};
    std::array<unsigned char, 8> id{};

    // sodium_init() returns 1 when the library is already set up and -1 on failure, so >= 0 lets a
    // test make several keys in one process.
    TestKey() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(pk.data(), sk.data());
        // A random id gives two TestKeys different ids, which the cases that stamp one key's id on
        // another key's signature depend on.
        randombytes_buf(id.data(), id.size());
    }

    // The key line encodes 2 + 8 + 32 = 42 bytes (algorithm mark, key id, public key), which is 56
    // base64 characters without padding. The id also appears as text in the comment line above it.
    QByteArray publicKeyFile() const {
        QByteArray raw("Ed");
        raw.append(reinterpret_cast<const char *>(id.data()), 8);
        raw.append(reinterpret_cast<const char *>(pk.data()), 32);
        return "untrusted comment: minisign public key " + minisign::keyIdText(id).toLatin1() + "\n" +
               raw.toBase64() + "\n";
    }
    // The setting is the base64 of the whole two-line file, comment included, so the key itself
    // ends up encoded twice. publicKeyFromBase64() is given the same form in the test that reads
    // the tool's k.pub.
    QString setting() const { return QString::fromLatin1(publicKeyFile().toBase64()); }

    // The .sig text for data; `stampedId` replaces the key id written into it.
    QByteArray sign(
        const QByteArray &data, bool prehashed,
        const QByteArray &trusted = "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage\tversion:1.4.0",
        std::optional<std::array<unsigned char, 8>> stampedId = {}) const {
        // In the prehashed form the signature covers the 64-byte BLAKE2b hash of the data, in the
        // legacy form the data itself. Resizing `message` gives it a buffer of its own, so `data`
        // still holds the full input while the hash is written.
        QByteArray message = data;
        if (prehashed) {
            message.resize(crypto_generichash_BYTES_MAX);
            crypto_generichash(reinterpret_cast<unsigned char *>(message.data()), size_t(message.size()),
                               reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()),
                               nullptr, 0);
        }
        QByteArray sig(64, '\0');
        // A detached Ed25519 signature is always 64 bytes, so the buffer is sized up front and the
        // length output is left null.
        crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             size_t(message.size()), sk.data());
        QByteArray global(64, '\0');
        // The second signature covers the first one followed by the trusted comment. Changing the
        // comment, or moving it to another file's signature, therefore breaks it even though the
        // file signature still matches.
        const QByteArray signedComment = sig + trusted;
        crypto_sign_detached(reinterpret_cast<unsigned char *>(global.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(signedComment.constData()),
                             size_t(signedComment.size()), sk.data());
        // Only the id written into the line changes here; both signatures are still made with this
        // key's own secret. That allows a right key under a wrong id, and a wrong key under the
        // expected id.
        const auto kid = stampedId.value_or(id);
        // The two-letter mark tells the reader which form to check: "ED" for the hash, "Ed" for
        // the plain bytes. The line then holds 2 + 8 + 64 = 74 bytes before base64.
        QByteArray line(prehashed ? "ED" : "Ed");
        line.append(reinterpret_cast<const char *>(kid.data()), 8);
        line.append(sig);
        return "untrusted comment: signature from minisign secret key\n" + line.toBase64() +
               "\ntrusted comment: " + trusted + "\n" + global.toBase64() + "\n";
    }
};

// A small HTTP/1.1 server on 127.0.0.1: fixed bodies per path, a record of
// the paths asked for, and a mode in which it accepts but never answers.
class FakeServer : public QObject {
public:
    FakeServer() {
        // Port 0 lets the system pick a free port, so several servers can live side by side. url()
        // reads the chosen port back, which works only after this listen() call.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                // The sockets belong to this object and are not deleted before it, so a pointer
                // used as a key in buffers_ is not reused by a later connection.
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
            }
        });
    }
    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Serving a path again replaces its body, which lets a test publish a complete release first
    // and then swap just the manifest.
    void serve(const QString &path, const QByteArray &body) { routes_[path] = body; }
    // Answers `path` with a 302 to `location`.
    void redirect(const QString &path, const QString &location) { redirects_[path] = location; }

    // Paths are listed in order of arrival, including those answered with a redirect or a 404 and
    // those left unanswered, so tests can check exactly what was asked for and when.
    QStringList requests;
    bool silent = false;

private:
    // A request can arrive in pieces, so bytes are collected per socket until the blank line that
    // ends the headers; before that nothing is recorded or answered.
    void onRead(QTcpSocket *s) {
        QByteArray &buf = buffers_[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0) return;
        // From "GET /latest.json HTTP/1.1" the second word is the path. value(1) gives an empty
        // path for a malformed line where an index would be out of range.
        const QString path = QString::fromLatin1(buf.left(buf.indexOf("\r\n")).split(' ').value(1));
        buf.clear();
        requests << path;
        // The path is recorded before this return, so a test can wait until its request has
        // reached the silent server and then look at the updater while it is still waiting.
        if (silent) return;
        // Redirects are looked up before the fixed bodies, so a path registered as both answers
        // with the 302.
        if (redirects_.contains(path)) {
            s->write("HTTP/1.1 302 Found\r\nLocation: " + redirects_.value(path).toUtf8() +
                     "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // disconnectFromHost() first sends what is still queued and then closes, so the reply
            // is not cut off.
            s->disconnectFromHost();
            return;
        }
        const bool found = routes_.contains(path);
        const QByteArray body = found ? routes_.value(path) : QByteArray("not found");
        // The length is taken from the body actually sent, so a client can tell a complete reply
        // from a broken one, and the 404 text is framed the same way.
        s->write((found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                 QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QString, QByteArray> routes_;
    QMap<QString, QString> redirects_;
    QMap<QTcpSocket *, QByteArray> buffers_;
};

// The signature field carries the base64 of the whole .sig text, not of the bare signature. The
// four values go in through one arg() call, which fills all places in a single pass, so a percent
// sign inside a URL is not taken for another placeholder.
QByteArray manifestJson(const QString &version, const QString &platform, const QString &url,
                        const QByteArray &sigText) {
    return QStringLiteral(R"({"version":"%1","notes":"Faster palettes","pub_date":"2024-05-01T10:00:00Z",)"
                          R"("platforms":{"%2":{"url":"%3","signature":"%4"}}})")
        .arg(version, platform, url, QString::fromLatin1(sigText.toBase64()))
        .toUtf8();
}

// The literal is split after \x7f because a hex escape takes in every hex digit that follows, and
// the E of "ELF" is one. The ELF start matters: the install step treats such a file on Linux as a
// program that can replace the running one.
const QByteArray NewBuild = QByteArray(
                                "\x7f"
                                "ELF") +
                            QByteArray("new build 1.4.0", 15);
// Both builds are 4 + 15 = 19 bytes long, so a comparison has to look at the content; the size
// alone cannot tell them apart.
const QByteArray OldBuild = QByteArray(
                                "\x7f"
                                "ELF") +
                            QByteArray("old build 1.3.1", 15);

// One whole check: a server, a key, a stand-in for the running executable
// and hooks that record what the user was asked and what was handed over.
struct Rig {
    // The scratch folder must stay above `target` and `cache`: members are initialised in order of
    // declaration and both paths are made from it.
    test::ScopedWorkDir wd;
    FakeServer server;
    TestKey key;
    QString target = wd.file(QStringLiteral("app/lumora"));
    QString cache = wd.file(QStringLiteral("cache"));
    // publish() writes this key into the manifest and settings() hands it to the updater, so a
    // test that changes it must do so before calling either.
    QString platform = QStringLiteral("linux-x86_64");
    int timeoutMs = 30000;

    // These are the replies the hooks give in place of the user. They are read when a question is
    // asked, so they have to be set before the check reaches that point.
    bool answer = true;
    bool restartAnswer = true;
    std::vector<UpdateOffer> asked;
    QStringList told, opened, installersStarted, restarted;
    int restartQuestions = 0, quits = 0;

    Rig() {
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile f(target);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(OldBuild);
    }

    // Publishes a manifest offering `bytes` at `file`, signed by `sigText`.
    void publish(const QString &version, const QByteArray &bytes, const QByteArray &sigText,
                 const QString &file = QStringLiteral("/dl/lumora_1.4.0_amd64.AppImage")) {
        // The signature text is passed on unchecked, which is how the refusal tests publish
        // mismatched or damaged ones. The download address points at this rig's own server under
        // the same path the bytes are served from.
        server.serve(QStringLiteral("/latest.json"),
                     manifestJson(version, platform, server.url(file), sigText));
        server.serve(file, bytes);
    }

    // Each call copies the rig's current fields. Changing the rig afterwards does not reach
    // settings already taken; a test can instead edit the returned copy.
    UpdaterSettings settings() const {
        UpdaterSettings s;
        s.currentVersion = QStringLiteral("1.3.1");
        s.endpoint = QUrl(server.url(QStringLiteral("/latest.json")));
        s.publicKey = key.setting();
        s.platform = platform;
        s.downloadDir = cache;
        s.executablePath = target;
        s.timeoutMs = timeoutMs;
        return s;
    }

    // The hooks keep a pointer to this rig, so it must outlive the updater that holds them.
    // Questions are answered at once, from inside the hook, without a trip through the event loop.
    UpdaterHooks hooks() {
        UpdaterHooks h;
        h.confirmInstall = [this](const UpdateOffer &o, std::function<void(bool)> a) {
            asked.push_back(o);
            a(answer);
        };
        h.confirmRestart = [this](std::function<void(bool)> a) {
            ++restartQuestions;
            a(restartAnswer);
        };
        h.tellUser = [this](const QString &t) { told << t; };
        // Returning true reports the hand-over as done while nothing is really opened; the test
        // reads the recorded path instead.
        h.openWithSystem = [this](const QString &f) {
            opened << f;
            return true;
        };
        h.startInstaller = [this](const QString &f) {
            installersStarted << f;
            return true;
        };
        h.restart = [this](const QString &e) { restarted << e; };
        h.quit = [this] { ++quits; };
        return h;
    }

    // The updater is started and then the event loop is run until it reports an outcome. If the
    // wait ends without one the result is empty, and comparing that with any expected outcome
    // fails the test.
    std::optional<Updater::Outcome> run(const UpdaterSettings &s) {
        Updater updater(s, hooks());
        updater.checkLater();
        test::waitUntil([&] { return updater.outcome().has_value(); });
        return updater.outcome();
    }
    std::optional<Updater::Outcome> run() { return run(settings()); }

    // Comparing the full content also catches a file that was truncated or partly written.
    bool targetUntouched() const { return test::readFile(target) == OldBuild; }
    // The packages staged for hand-over, by name.
    QStringList cached() const {
        QStringList names;
        // Staged packages lie in a subfolder of the cache, hence the recursive walk. Hidden files
        // count as well, so a leftover temporary file would show up. A cache folder that was never
        // created gives an empty list.
        for (QDirIterator it(cache, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            names << QFileInfo(it.next()).fileName();
        return names;
    }
};

// ---- version rules -------------------------------------------------------------

TEST(UpdaterSemver, OrdersBySemanticVersionPrecedence) {
    // Each version orders strictly before the next.
    const char *ascending[] = {
        "0.9.9",      "1.3.0",        "1.3.1-alpha",   "1.3.1-alpha.1", "1.3.1-alpha.beta",
        "1.3.1-beta", "1.3.1-beta.2", "1.3.1-beta.11", "1.3.1-rc.1",    "1.3.1",
        "1.3.2",      "1.10.0",       "2.0.0-0",       "2.0.0"};
    // Stopping one short of the end keeps i + 1 inside the array: 14 versions make 13 neighbouring
    // pairs. Pairs such as beta.2 before beta.11 and 1.3.2 before 1.10.0 would come out reversed
    // if numbers were compared as text.
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        const auto a = Semver::parse(QString::fromLatin1(ascending[i]));
        const auto b = Semver::parse(QString::fromLatin1(ascending[i + 1]));
        ASSERT_TRUE(a && b) << ascending[i] << " / " << ascending[i + 1];
        EXPECT_LT(Semver::compare(*a, *b), 0) << ascending[i] << " < " << ascending[i + 1];
        // The reversed call must give the opposite sign, so a compare() that answers "less"
        // whatever its arguments would not pass.
        EXPECT_GT(Semver::compare(*b, *a), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    // Build metadata and a leading "v" do not change the order.
    EXPECT_EQ(Semver::compare(*Semver::parse(QStringLiteral("v1.3.1+build.7")),
                              *Semver::parse(QStringLiteral("1.3.1"))),
              0);
    // The build part is also ignored behind a pre-release: both sides are rc.1 of 1.0.0 and only
    // +a and +b differ.
    EXPECT_EQ(Semver::compare(*Semver::parse(QStringLiteral("1.0.0-rc.1+a")),
                              *Semver::parse(QStringLiteral("1.0.0-rc.1+b"))),
              0);
}

TEST(UpdaterSemver, RejectsMalformedVersions) {
    // The list covers too few or too many numbers, leading zeros in a number or in a numeric
    // pre-release part (01), empty parts (a trailing - or +, a..b), the underscore, which is not
    // an allowed character, and letters or a sign where a number belongs.
    for (const char *bad : {"", "1.3", "1.3.1.4", "01.3.1", "1.03.1", "1.3.1-", "1.3.1-01", "1.3.1-a..b",
                            "1.3.1+", "1.3.1-a_b", "a.b.c", "-1.3.1", "1.3.x"})
        EXPECT_FALSE(Semver::parse(QString::fromLatin1(bad))) << bad;
}

// ---- manifest ----------------------------------------------------------------

TEST(UpdaterManifest, PlatformKeys) {
    // The first two columns use the spelling QSysInfo reports, the third the one used in the
    // manifest. The mapping renames as well as joins: winnt becomes windows, i386 becomes i686,
    // arm64 becomes aarch64 and arm becomes armv7.
    const struct {
        const char *kernel, *arch, *key;
    } cases[] = {
        {"linux", "x86_64", "linux-x86_64"}, {"winnt", "x86_64", "windows-x86_64"},
        {"winnt", "i386", "windows-i686"},   {"darwin", "arm64", "darwin-aarch64"},
        {"linux", "arm64", "linux-aarch64"}, {"linux", "arm", "linux-armv7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(platformKey(QString::fromLatin1(c.kernel), QString::fromLatin1(c.arch)),
                  QString::fromLatin1(c.key));
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_X86_64)
    // The key of the running machine is known in advance only on this system and processor, so the
    // check is compiled in only there.
    EXPECT_EQ(currentPlatformKey(), QStringLiteral("linux-x86_64"));
#endif
}

TEST(UpdaterManifest, ReadsEntriesAndSkipsBrokenOnes) {
    // One entry is complete, one lacks its signature and one is a string instead of an object. A
    // broken entry drops out alone, so a mistake for one platform does not stop updates on the
    // others.
    const auto m = UpdateManifest::parse(R"({"version":"1.4.0-rc.2","notes":"n","pub_date":"d",
        "platforms":{"linux-x86_64":{"url":"https://h/l.AppImage","signature":"c2ln"},
                     "windows-x86_64":{"url":"https://h/w.msi"},
                     "darwin-aarch64":"nonsense"}})");
    ASSERT_TRUE(m) << m.error().text.toStdString();
    EXPECT_EQ(m->versionText, QStringLiteral("1.4.0-rc.2"));
    // The pre-release text is split at its dots and the parts stay strings, so "rc.2" becomes "rc"
    // and "2".
    EXPECT_EQ(m->version.preRelease, QStringList({QStringLiteral("rc"), QStringLiteral("2")}));
    EXPECT_EQ(m->notes, QStringLiteral("n"));
    EXPECT_EQ(m->pubDate, QStringLiteral("d"));
    EXPECT_EQ(m->platforms.keys(), QStringList{QStringLiteral("linux-x86_64")});
    EXPECT_EQ(m->platforms.value(QStringLiteral("linux-x86_64")).url,
              QUrl(QStringLiteral("https://h/l.AppImage")));

    // Unlike a broken entry, these faults reject the whole manifest: no JSON, an array at the top,
    // a version that is absent, a number or only two parts long, and platforms that are absent or
    // an array. Each must come back with an error text, not just a failure.
    for (const char *bad : {"not json", "[]", R"({"platforms":{}})", R"({"version":1,"platforms":{}})",
                            R"({"version":"1.4","platforms":{}})", R"({"version":"1.4.0"})",
                            R"({"version":"1.4.0","platforms":[]})"}) {
        const auto parsed = UpdateManifest::parse(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_FALSE(parsed.error().text.isEmpty()) << bad;
    }
}

// ---- signatures ----------------------------------------------------------------

// Signatures made by Debian's minisign tool (both the default prehashed form
// and the legacy one) must verify with our reader, and fail once the file changes.
TEST(UpdaterMinisign, VerifiesSignaturesMadeByTheMinisignTool) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (tool.isEmpty()) GTEST_SKIP() << "minisign is not installed";
    test::ScopedWorkDir wd;
    // Standard input is closed right after the start, so a tool that asks for something reads end
    // of file instead of waiting until the 20 seconds are up.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(tool, args);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    // -G makes a key pair and -W leaves the secret key without a password, so the later signing
    // runs need no typing. The bare file names here and below rely on the scratch folder being the
    // current one.
    run({"-G", "-W", "-p", "k.pub", "-s", "k.key"});
    QFile data(wd.file("payload"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(NewBuild);
    // Closing writes out the buffered bytes; the tool reads this file from another process and
    // must see all of them.
    data.close();
    // Without -l the tool signs the hash and with -l the file itself, which gives one sample of
    // each form for the same payload. -t sets the trusted comment that is read back at the end.
    run({"-S", "-s", "k.key", "-m", "payload", "-x", "prehashed.sig", "-t", "release 1.4.0"});
    run({"-S", "-l", "-s", "k.key", "-m", "payload", "-x", "legacy.sig"});

    const auto key = minisign::publicKeyFromBase64(QString::fromLatin1(test::readFile("k.pub").toBase64()));
    ASSERT_TRUE(key) << key.error().text.toStdString();
    for (const char *file : {"prehashed.sig", "legacy.sig"}) {
        const auto sig = minisign::parseSignature(test::readFile(QString::fromLatin1(file)));
        ASSERT_TRUE(sig) << file << ": " << sig.error().text.toStdString();
        // The form must be read from the signature itself, since verify() gets no other hint
        // whether to hash the file first.
        EXPECT_EQ(sig->prehashed, std::string(file) == "prehashed.sig");
        const auto good = minisign::verify(*key, *sig, NewBuild);
        EXPECT_TRUE(good) << file << ": " << (good ? "" : good.error().text.toStdString());
        // One extra byte at the end is enough: it changes the hash in one form and the signed
        // message in the other, and both must report the same text.
        const auto changed = minisign::verify(*key, *sig, NewBuild + "!");
        ASSERT_FALSE(changed) << file;
        EXPECT_EQ(changed.error().text, "the signature does not match the file") << file;
    }
    // The parsed comment comes without its "trusted comment: " prefix, just the text that was
    // given to -t.
    EXPECT_EQ(minisign::parseSignature(test::readFile("prehashed.sig"))->trustedComment,
              QByteArray("release 1.4.0"));
}

TEST(UpdaterMinisign, DevelopmentKeyIsAUsablePublicKey) {
    // A key file laid out as publicKeyFile() writes it has 39 + 16 + 1 characters in its first
    // line and 56 + 1 in its second, 113 bytes in all. Base64 turns each started group of 3 into 4
    // characters, so 38 groups make 152.
    EXPECT_EQ(QByteArray(DefaultUpdatePublicKey).size(), 152);
    const auto key = minisign::publicKeyFromBase64(QString::fromLatin1(DefaultUpdatePublicKey));
    ASSERT_TRUE(key) << key.error().text.toStdString();
    // Pinning the id makes an accidental change of the built-in key fail here; installed programs
    // accept only updates signed by the key they carry.
    EXPECT_EQ(minisign::keyIdText(key->keyId), QStringLiteral("7C27C1F739CBFCDB"));
}

// ---- install hand-off ------------------------------------------------------------

TEST(UpdaterInstall, ChoosesTheHandOffByPlatformAndFile) {
    const QByteArray elf(
        "\x7f"
        "ELF"),
        zip("PK\x03\x04");
    // `head` is the start of the downloaded file. A bare "lumora" with an ELF start is accepted on
    // Linux, yet the same name and start on darwin is Unsupported, so the platform counts too. The
    // .dmg row has an empty head and is still opened. The .AppImage.tar.gz row shows that
    // .AppImage in the middle of a name is not enough.
    const struct {
        const char *platform, *name;
        QByteArray head;
        InstallAction action;
    } cases[] = {
        {"linux-x86_64", "lumora_1.4.0_amd64.AppImage", elf, InstallAction::ReplaceExecutable},
        {"linux-x86_64", "lumora", elf, InstallAction::ReplaceExecutable},
        {"linux-x86_64", "lumora_1.4.0_amd64.deb", "!<ar", InstallAction::OpenWithSystem},
        {"linux-aarch64", "lumora.rpm", "\xed\xab\xee\xdb", InstallAction::OpenWithSystem},
        {"linux-x86_64", "lumora.AppImage.tar.gz", "\x1f\x8b", InstallAction::Unsupported},
        {"linux-x86_64", "run-me.sh", "#!/b", InstallAction::Unsupported},
        {"windows-x86_64", "lumora_1.4.0_x64-setup.exe", "MZ", InstallAction::RunInstallerAndQuit},
        {"windows-x86_64", "lumora_1.4.0_x64_en-US.msi", "\xd0\xcf", InstallAction::RunInstallerAndQuit},
        {"windows-x86_64", "lumora.zip", zip, InstallAction::Unsupported},
        {"darwin-aarch64", "lumora.dmg", "", InstallAction::OpenWithSystem},
        {"darwin-aarch64", "lumora", elf, InstallAction::Unsupported},
    };
    for (const auto &c : cases)
        EXPECT_EQ(installActionFor(QString::fromLatin1(c.platform), QString::fromLatin1(c.name), c.head),
                  c.action)
            << c.platform << " " << c.name;
}

TEST(UpdaterInstall, CacheFileNamesStayInsideTheFolder) {
    // The name is the last segment after percent-decoding, so %2F counts as a separator.
    // "a%5Cb%20c.msi" decodes to a backslash and a blank, which both become underscores. A path
    // that leaves nothing usable, such as ".." or "/", falls back to update.bin.
    const struct {
        const char *url, *name;
    } cases[] = {
        {"https://h/dl/lumora_1.4.0_amd64.AppImage", "lumora_1.4.0_amd64.AppImage"},
        {"https://h/dl/..%2F..%2F.bashrc", "bashrc"},  // the decoded segment is ".bashrc"
        {"https://h/dl/a%5Cb%20c.msi", "a_b_c.msi"},
        {"https://h/dl/..", "update.bin"},
        {"https://h/", "update.bin"},
    };
    for (const auto &c : cases) {
        const QString name = cacheFileName(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.url;
        // This states the rule itself for every row, apart from the exact names: no separator of
        // either kind and no leading dot, so joining the name to the cache folder cannot lead out
        // of it or make a hidden file.
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.startsWith(u'.')) << c.url;
    }
}

TEST(UpdaterInstall, ReplacesAFileInOneStepAndMakesItExecutable) {
    test::ScopedWorkDir wd;
    const QString target = wd.file("bin/lumora");
    // The last argument is the executable flag. The first write leaves it off, so the check after
    // the second write shows that replacing the file really sets it.
    ASSERT_TRUE(writeFileAtomically(target, OldBuild, false));
    EXPECT_FALSE(QFileInfo(target).isExecutable());

    ASSERT_TRUE(writeFileAtomically(target, NewBuild, true));
    EXPECT_EQ(test::readFile(target), NewBuild);
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    // No temporary file left beside it.
    EXPECT_EQ(QDir(wd.file("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("lumora")});

    // A target that is a folder cannot be replaced: reported, folder kept.
    QDir().mkpath(wd.file("bin/dir/inner"));
    // The failure must come back as an error value with code "io". `inner` is looked for
    // afterwards to show that the folder was not cleared to make room for the file.
    const auto overFolder = writeFileAtomically(wd.file("bin/dir"), NewBuild, true);
    ASSERT_FALSE(overFolder);
    EXPECT_EQ(overFolder.error().code, "io");
    EXPECT_FALSE(overFolder.error().text.isEmpty());
    EXPECT_TRUE(QFileInfo(wd.file("bin/dir/inner")).isDir());
    // The failed attempt must also remove its temporary file. Only files are listed, so `dir`
    // itself does not appear.
    EXPECT_EQ(QDir(wd.file("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("lumora")});
}

// ---- whole checks ------------------------------------------------------------------

TEST(UpdaterCheck, NewerSignedUpdateIsConfirmedVerifiedAndInstalled) {
    // Both signature forms must lead to the same install, each in a fresh rig so that no file or
    // record carries over.
    for (const bool prehashed : {true, false}) {
        SCOPED_TRACE(prehashed ? "ED" : "Ed");
        Rig rig;
        rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, prehashed));
        EXPECT_EQ(rig.run(), Updater::Outcome::Installed);

        // An ASSERT, because the next lines read asked[0] and would run past the end of an empty
        // vector.
        ASSERT_EQ(rig.asked.size(), 1u);
        EXPECT_EQ(rig.asked[0].version, QStringLiteral("1.4.0"));
        EXPECT_EQ(rig.asked[0].currentVersion, QStringLiteral("1.3.1"));
        EXPECT_EQ(rig.asked[0].notes, QStringLiteral("Faster palettes"));
        // The exact list also fixes the order and the number of requests: the manifest once, then
        // the package once.
        EXPECT_EQ(rig.server.requests, QStringList({QStringLiteral("/latest.json"),
                                                    QStringLiteral("/dl/lumora_1.4.0_amd64.AppImage")}));

        EXPECT_EQ(test::readFile(rig.target), NewBuild);
        EXPECT_TRUE(QFileInfo(rig.target).isExecutable());
        // Replacing the program copies the package and does not move it, so the staged file is
        // still in the cache after the install.
        EXPECT_EQ(rig.cached(), QStringList{QStringLiteral("lumora_1.4.0_amd64.AppImage")});
        EXPECT_EQ(rig.restartQuestions, 1);
        // The path handed to restart is the installed program, not the staged package.
        EXPECT_EQ(rig.restarted, QStringList{rig.target});
        EXPECT_TRUE(rig.told.isEmpty());
    }
}

TEST(UpdaterCheck, NoRestartWhenTheUserPostponesIt) {
    Rig rig;
    rig.restartAnswer = false;
    rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true));
    // The outcome is Installed although the restart was refused: the new file is already in place
    // and is used at the next start.
    EXPECT_EQ(rig.run(), Updater::Outcome::Installed);
    EXPECT_EQ(test::readFile(rig.target), NewBuild);
    EXPECT_EQ(rig.restartQuestions, 1);
    EXPECT_TRUE(rig.restarted.isEmpty());
}

TEST(UpdaterCheck, SameOrOlderVersionAsksNothing) {
    // The second entry equals the running 1.3.1 once the "v" and the build part are ignored, and
    // 1.3.1-rc.1 ranks below it as a pre-release.
    for (const char *offered : {"1.3.1", "v1.3.1+build.7", "1.3.1-rc.1", "1.3.0", "0.9.9"}) {
        SCOPED_TRACE(offered);
        Rig rig;
        // The release is properly signed, so nothing but the version rule can hold it back.
        rig.publish(QString::fromLatin1(offered), NewBuild, rig.key.sign(NewBuild, true));
        EXPECT_EQ(rig.run(), Updater::Outcome::UpToDate);
        EXPECT_TRUE(rig.asked.empty());
        EXPECT_EQ(rig.server.requests, QStringList{QStringLiteral("/latest.json")});
        EXPECT_TRUE(rig.targetUntouched());
    }
}

TEST(UpdaterCheck, UnverifiedDownloadsAreRefusedAndNothingIsInstalled) {
    // This second key supplies a foreign id for one case and a foreign signature for another. It
    // is declared before the table because the lambdas refer to it.
    const TestKey other;
    const struct {
        const char *name;
        std::function<void(Rig &)> publish;
    } cases[] = {
        {"tampered file",
         [](Rig &r) { r.publish("1.4.0", NewBuild + "tampered", r.key.sign(NewBuild, true)); }},
        {"tampered file, legacy signature",
         [](Rig &r) { r.publish("1.4.0", NewBuild + "tampered", r.key.sign(NewBuild, false)); }},
        {"wrong key id (right key)",
         [&](Rig &r) { r.publish("1.4.0", NewBuild, r.key.sign(NewBuild, true, "t", other.id)); }},
        {"another key stamped with our key id",
         [&](Rig &r) { r.publish("1.4.0", NewBuild, other.sign(NewBuild, true, "t", r.key.id)); }},
        {"tampered trusted comment",
         [](Rig &r) {
             // The comment is edited after signing. The signature over the file still matches, so
             // the refusal has to come from the second signature, which covers the old comment.
             QByteArray sig = r.key.sign(NewBuild, true, "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage");
             sig.replace("file:lumora_1.4.0", "file:lumora_9.9.9");
             r.publish("1.4.0", NewBuild, sig);
         }},
        {"truncated signature",
         [](Rig &r) {
             QByteArray sig = r.key.sign(NewBuild, true);
             // The last line is 88 base64 characters and a newline. Taking 20 off leaves 69
             // characters of the second signature, while the lines before it stay whole.
             r.publish("1.4.0", NewBuild, sig.left(sig.size() - 20));
         }},
        {"signature cut after its second line",
         [](Rig &r) {
             QByteArray sig = r.key.sign(NewBuild, true);
             r.publish("1.4.0", NewBuild, sig.left(sig.indexOf("trusted comment:")));
         }},
        {"signature field not base64",
         [](Rig &r) {
             r.publish("1.4.0", NewBuild, QByteArray());  // placeholder, replaced below
             // The package stays available on its own path and only the manifest is replaced, so
             // the check gets as far as the question and then fails on the signature field.
             r.server.serve("/latest.json",
                            QStringLiteral(R"({"version":"1.4.0","platforms":{"linux-x86_64":)"
                                           R"({"url":"%1","signature":"@@not base64@@"}}})")
                                .arg(r.server.url("/dl/lumora_1.4.0_amd64.AppImage"))
                                .toUtf8());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.publish(rig);
        EXPECT_EQ(rig.run(), Updater::Outcome::NotVerified);
        // The user is asked once in every case, even when the signature field cannot be decoded:
        // the question comes before the download and the signature is judged after it.
        EXPECT_EQ(rig.asked.size(), 1u);
        EXPECT_EQ(rig.told, QStringList{Updater::notVerifiedText()});
        EXPECT_TRUE(rig.targetUntouched());
        // A refused package must not stay in the download folder, where it could be opened by hand
        // later.
        EXPECT_TRUE(rig.cached().isEmpty());
        EXPECT_EQ(rig.restartQuestions, 0);
        EXPECT_TRUE(rig.opened.isEmpty() && rig.installersStarted.isEmpty() && rig.restarted.isEmpty());
    }
}

// A good signature on the wrong release: the trusted comment binds the
// version and the file, so an older build (a rollback) or another package
// offered under the new version's name is refused.
TEST(UpdaterCheck, SignedVersionAndFileMustBeTheOffersOwn) {
    const struct {
        const char *name;
        QByteArray trusted;
    } cases[] = {
        {"older signed build offered as 1.4.0",
         "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage\tversion:1.3.0"},
        {"same version as the running one", "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage\tversion:1.3.1"},
        {"another version", "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage\tversion:1.5.0"},
        {"another file", "timestamp:1\tfile:lumora_1.4.0_amd64.deb\tversion:1.4.0"},
        {"no version", "timestamp:1\tfile:lumora_1.4.0_amd64.AppImage"},
        {"no file", "version:1.4.0"},
        {"minisign's default comment", "timestamp:1\tfile:x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Here both signatures are valid for the bytes and the comment, so only the comparison of
        // the comment with the offer can refuse them. The 1.5.0 row shows that the signed version
        // must equal the offered one; being newer than the running program is not enough.
        rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true, c.trusted));
        EXPECT_EQ(rig.run(), Updater::Outcome::NotVerified);
        EXPECT_EQ(rig.told, QStringList{Updater::notVerifiedText()});
        EXPECT_TRUE(rig.targetUntouched());
        EXPECT_TRUE(rig.cached().isEmpty());
        EXPECT_TRUE(rig.restarted.isEmpty());
    }
    // The fields may come in any order, beside minisign's own.
    Rig rig;
    // The line mixes blanks and tabs as separators and ends in a word without a colon. Both must
    // be accepted, as long as the version and file fields match the offer.
    rig.publish(
        QStringLiteral("1.4.0"), NewBuild,
        rig.key.sign(NewBuild, true, "version:1.4.0 timestamp:9\tfile:lumora_1.4.0_amd64.AppImage\thashed"));
    EXPECT_EQ(rig.run(), Updater::Outcome::Installed);
}

TEST(UpdaterCheck, DeclinedDialogDownloadsNothing) {
    Rig rig;
    rig.answer = false;
    rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true));
    EXPECT_EQ(rig.run(), Updater::Outcome::Declined);
    EXPECT_EQ(rig.asked.size(), 1u);
    // Only the manifest was fetched, so the answer is waited for before any package bytes are
    // requested.
    EXPECT_EQ(rig.server.requests, QStringList{QStringLiteral("/latest.json")});
    EXPECT_TRUE(rig.targetUntouched());
    EXPECT_TRUE(rig.cached().isEmpty());
}

TEST(UpdaterCheck, PackagesGoToTheSystemHandlerOrTheInstaller) {
    {
        SCOPED_TRACE("linux .deb");
        Rig rig;
        const QByteArray deb("!<arch>\ndebian-binary");
        // The trusted comment has to name the same file as the last part of the download path, or
        // the package would be refused before the hand-over.
        rig.publish("1.4.0", deb, rig.key.sign(deb, true, "file:lumora_1.4.0_amd64.deb version:1.4.0"),
                    "/dl/lumora_1.4.0_amd64.deb");
        EXPECT_EQ(rig.run(), Updater::Outcome::Installed);
        ASSERT_EQ(rig.opened.size(), 1);
        const QString cached = rig.opened[0];
        EXPECT_EQ(QFileInfo(cached).fileName(), QStringLiteral("lumora_1.4.0_amd64.deb"));
        EXPECT_EQ(test::readFile(cached), deb);
        // The package is data for the system's handler, so the executable bit set on a replaced
        // program must be absent here.
        EXPECT_FALSE(QFileInfo(cached).isExecutable());
        EXPECT_TRUE(rig.targetUntouched());
        // Opening a package with the system leaves the program running, unlike the installer case
        // below, which quits once.
        EXPECT_EQ(rig.quits, 0);
    }
    {
        SCOPED_TRACE("windows .msi");
        Rig rig;
        // Set before publish(), so the manifest and the settings agree on the platform. The
        // hand-over follows this key and not the machine the test runs on, which lets the Windows
        // path be checked anywhere.
        rig.platform = "windows-x86_64";
        const QByteArray msi("\xd0\xcf\x11\xe0 installer");
        rig.publish("1.4.0", msi, rig.key.sign(msi, true, "file:lumora_1.4.0_x64_en-US.msi version:1.4.0"),
                    "/dl/lumora_1.4.0_x64_en-US.msi");
        EXPECT_EQ(rig.run(), Updater::Outcome::Installed);
        ASSERT_EQ(rig.installersStarted.size(), 1);
        EXPECT_EQ(QFileInfo(rig.installersStarted[0]).fileName(),
                  QStringLiteral("lumora_1.4.0_x64_en-US.msi"));
        EXPECT_EQ(test::readFile(rig.installersStarted[0]), msi);
        // The program quits after the installer has been started, and its own file is left for the
        // installer to replace.
        EXPECT_EQ(rig.quits, 1);
        EXPECT_TRUE(rig.targetUntouched());
    }
    {
        SCOPED_TRACE("linux archive: verified but not installable");
        Rig rig;
        const QByteArray tgz("\x1f\x8b archive");
        rig.publish("1.4.0", tgz, rig.key.sign(tgz, true, "file:lumora.AppImage.tar.gz version:1.4.0"),
                    "/dl/lumora.AppImage.tar.gz");
        // The signature is good, so this ends as Failed with one message to the user and not as
        // NotVerified.
        EXPECT_EQ(rig.run(), Updater::Outcome::Failed);
        EXPECT_EQ(rig.told.size(), 1);
        EXPECT_TRUE(rig.targetUntouched());
        EXPECT_TRUE(rig.opened.isEmpty() && rig.restarted.isEmpty());
    }
}

// The package handed to the system or the installer lies in a fresh folder
// only the user can enter, inside the program's own download folder, is
// not writable, and holds the verified bytes: no page can put other bytes
// under that name between the check and the install.
TEST(UpdaterCheck, HandedPackageLiesInAFreshOwnerOnlyFolder) {
    Rig rig;
    const QByteArray deb("!<arch>\ndebian-binary");
    rig.publish("1.4.0", deb, rig.key.sign(deb, true, "file:lumora_1.4.0_amd64.deb version:1.4.0"),
                "/dl/lumora_1.4.0_amd64.deb");
    ASSERT_EQ(rig.run(), Updater::Outcome::Installed);
    ASSERT_EQ(rig.opened.size(), 1);
    const QFileInfo handed(rig.opened[0]);
    const QString folder = handed.absolutePath();
    EXPECT_EQ(handed.fileName(), QStringLiteral("lumora_1.4.0_amd64.deb"));
    // The package's folder lies directly inside the cache, one level down. The path of the cache
    // is made absolute first so that both sides are compared in the same form.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(rig.cache).absoluteFilePath());
    // Owner, group and other bits (the "User" ones say what this process may do).
    constexpr auto Mode = QFileDevice::Permissions(0x7077);
    // The mask 0x7077 removes the 0x0700 bits, which describe the current user and would differ
    // between accounts. What is left must be exactly read, write and enter for the owner, mode
    // 0700, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(folder) & Mode,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Read for the owner is the only bit left, mode 0400, so even the user's own programs cannot
    // open the package for writing without first changing its mode.
    EXPECT_EQ(QFile::permissions(handed.filePath()) & Mode, QFileDevice::ReadOwner);
    EXPECT_EQ(test::readFile(handed.filePath()), deb);

    // The next check hands over from a folder of its own and clears the old one.
    Rig again;
    // The second rig has its own server, key and target and shares only the download folder. That
    // folder lies in the first rig's scratch folder, which is still alive here.
    again.cache = rig.cache;
    again.publish("1.4.0", deb, again.key.sign(deb, true, "file:lumora_1.4.0_amd64.deb version:1.4.0"),
                  "/dl/lumora_1.4.0_amd64.deb");
    ASSERT_EQ(again.run(), Updater::Outcome::Installed);
    ASSERT_EQ(again.opened.size(), 1);
    // A new folder name for each check means that a path known from an earlier run does not lead
    // to the next package.
    EXPECT_NE(QFileInfo(again.opened[0]).absolutePath(), folder);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(test::readFile(again.opened[0]), deb);
}

TEST(UpdaterCheck, FailuresAreLoggedAndEndTheCheck) {
    test::ScopedWorkDir logDir;
    log::Config config;
    log::AppenderConfig file;
    file.kind = "file";
    file.path = logDir.file("updater.log").toStdString();
    // Only the level and the message are written, with no time stamp, which keeps the lines plain
    // to search.
    file.pattern = "%l %v";
    config.appenders["file"] = file;
    config.root.level = spdlog::level::info;
    config.root.appenders = {"file"};
    log::install(config);

    // `setup` may change the server, the settings or both, and `requests` says how far the check
    // must get: 0 if it stops before the network or finds no server, 1 after the manifest, 2 after
    // the package. The size case sends (1 << 20) + 1 = 1048577 bytes, one more than the cap of
    // 1048576.
    const struct {
        const char *name;
        std::function<void(Rig &, UpdaterSettings &)> setup;
        int requests;
        const char *logged;
    } cases[] = {
        {"bad JSON", [](Rig &r, UpdaterSettings &) { r.server.serve("/latest.json", "{\"version\":"); }, 1,
         "bad manifest"},
        {"no entry for this platform",
         [](Rig &r, UpdaterSettings &s) {
             r.publish("1.4.0", NewBuild, r.key.sign(NewBuild, true));
             // The settings were already copied from the rig, so this changes only what the
             // updater looks for; the manifest still lists linux-x86_64.
             s.platform = "linux-riscv64";
         },
         1, "no package for linux-riscv64"},
        {"manifest missing (404)", [](Rig &, UpdaterSettings &) {}, 1, "cannot fetch the manifest"},
        {"download missing (404)",
         [](Rig &r, UpdaterSettings &) {
             // The manifest and its signature are in order, but "/gone" has no route, so the
             // second request gets the 404.
             r.server.serve("/latest.json", manifestJson("1.4.0", "linux-x86_64", r.server.url("/gone"),
                                                         r.key.sign(NewBuild, true)));
         },
         2, "download of"},
        {"server down",
         [](Rig &, UpdaterSettings &s) {
             // Nothing is expected to listen on the free port, so the connection is refused and
             // the rig's own server records no request.
             s.endpoint = QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(test::freePort()));
         },
         0, "cannot fetch the manifest"},
        {"manifest over its size cap",
         [](Rig &r, UpdaterSettings &) { r.server.serve("/latest.json", QByteArray((1 << 20) + 1, ' ')); }, 1,
         "is larger than 1048576 bytes, stopped"},
        {"redirected to plain http on another host",
         [](Rig &r, UpdaterSettings &) {
             // The address uses plain http on a host that is not loopback, so it is refused at the
             // redirect. Only the first request is recorded, and the .invalid name can never
             // resolve to a real host.
             r.server.redirect("/latest.json", "http://updates.example.invalid/latest.json");
         },
         1, "redirect to http://updates.example.invalid/latest.json refused (https required)"},
        {"plain http to another host",
         [](Rig &, UpdaterSettings &s) { s.endpoint = QUrl("http://updates.example.invalid/latest.json"); },
         0, "https required"},
        {"download over plain http to another host",
         [](Rig &r, UpdaterSettings &) {
             // The same rule applies to the address inside the manifest. The rig's own http
             // addresses pass because they point to 127.0.0.1.
             r.server.serve("/latest.json", manifestJson("1.4.0", "linux-x86_64",
                                                         "http://downloads.example.invalid/l.AppImage",
                                                         r.key.sign(NewBuild, true)));
         },
         1, "refusing download address"},
        {"unusable public key", [](Rig &, UpdaterSettings &s) { s.publicKey = "bm90IGEga2V5"; }, 0,
         "public key is unusable"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The settings are taken before setup() runs, so a case can override single fields on top
        // of a working configuration.
        UpdaterSettings s = rig.settings();
        c.setup(rig, s);
        EXPECT_EQ(rig.run(s), Updater::Outcome::Failed);
        EXPECT_EQ(rig.server.requests.size(), c.requests);
        EXPECT_TRUE(rig.targetUntouched());
        EXPECT_TRUE(rig.cached().isEmpty());
        // Log lines may still be buffered, so they are pushed to the file before it is read.
        log::logger(log::Base)->flush();
        EXPECT_TRUE(test::readFile(logDir.file("updater.log")).contains(c.logged));
    }
    // The log configuration holds for the whole process. It is reset so that later tests do not
    // log into this test's folder, which is removed at the end.
    log::install(log::builtinConfig());
}

// The built-in dialog: shows both versions and the notes, maps the buttons
// to the answer, and closing it cannot end a program whose windows are hidden.
TEST(UpdaterCheck, BuiltInDialogAsksBeforeDownloading) {
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(button == QMessageBox::Yes ? "Yes" : "No");
        Rig rig;
        rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true));
        // Only the install question goes back to the built-in dialog; the restart question and the
        // hand-over stay with the rig's recording hooks, so no real restart can happen.
        UpdaterHooks hooks = rig.hooks();
        hooks.confirmInstall = nullptr;  // the default dialog
        Updater updater(rig.settings(), hooks);
        updater.checkLater();

        QMessageBox *box = nullptr;
        // The dialog is opened by the updater inside the event loop and is not handed out, so it
        // is searched for among the visible top-level windows. An ASSERT guards the lines below,
        // which use the pointer.
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
            return box != nullptr;
        }));
        EXPECT_TRUE(box->text().contains(QStringLiteral("1.4.0")));
        EXPECT_TRUE(box->text().contains(QStringLiteral("1.3.1")));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Faster palettes"));
        EXPECT_FALSE(box->testAttribute(Qt::WA_QuitOnClose));
        EXPECT_EQ(rig.server.requests,
                  QStringList{QStringLiteral("/latest.json")});  // nothing downloaded yet

        // Clicking the real button runs the same path as a user's click, so the mapping from
        // button to answer is tested along with the dialog.
        box->button(button)->click();
        ASSERT_TRUE(test::waitUntil([&] { return updater.outcome().has_value(); }));
        if (button == QMessageBox::Yes) {
            EXPECT_EQ(updater.outcome(), Updater::Outcome::Installed);
            EXPECT_EQ(test::readFile(rig.target), NewBuild);
        } else {
            EXPECT_EQ(updater.outcome(), Updater::Outcome::Declined);
            EXPECT_EQ(rig.server.requests.size(), 1);
            EXPECT_TRUE(rig.targetUntouched());
        }
    }
}

// The check runs on the event loop: checkLater() returns before anything is
// sent, and while the server holds the request the loop keeps serving other
// work. A stalled request ends by the transfer timeout.
TEST(UpdaterCheck, SilentServerNeverHoldsUpTheEventLoop) {
    Rig rig;
    rig.server.silent = true;
    // Short enough to let the test see the timeout, where the rig's usual 30 seconds would make it
    // wait too long.
    rig.timeoutMs = 300;
    rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true));

    Updater updater(rig.settings(), rig.hooks());
    updater.checkLater();
    // No event has been processed since checkLater(), so neither an outcome nor a request may
    // exist yet.
    EXPECT_FALSE(updater.outcome().has_value());
    EXPECT_TRUE(rig.server.requests.isEmpty());

    bool otherWorkRan = false;
    QTimer::singleShot(0, [&] { otherWorkRan = true; });
    // The fake server runs on this same thread. It can record the request only while the loop
    // keeps turning, so a blocking wait inside the updater would keep this condition from coming
    // true.
    ASSERT_TRUE(test::waitUntil([&] { return otherWorkRan && !rig.server.requests.isEmpty(); }));
    EXPECT_FALSE(updater.outcome().has_value());
    EXPECT_TRUE(rig.asked.empty());

    // The server still holds the request, so the only way to an outcome is the 300 ms transfer
    // timeout, which counts as Failed.
    ASSERT_TRUE(test::waitUntil([&] { return updater.outcome().has_value(); }));
    EXPECT_EQ(updater.outcome(), Updater::Outcome::Failed);
    EXPECT_TRUE(rig.asked.empty());
    EXPECT_TRUE(rig.targetUntouched());
}

// An updater destroyed while its request is still open (the program quits
// during the check) cancels it without calling back.
TEST(UpdaterCheck, DestroyedWhileWaitingCancelsQuietly) {
    Rig rig;
    rig.server.silent = true;
    rig.publish(QStringLiteral("1.4.0"), NewBuild, rig.key.sign(NewBuild, true));
    {
        Updater updater(rig.settings(), rig.hooks());
        updater.checkLater();
        // Waiting for the request to arrive makes sure the updater is destroyed with a transfer
        // really open and not before it started.
        ASSERT_TRUE(test::waitUntil([&] { return !rig.server.requests.isEmpty(); }));
    }
    bool drained = false;
    // The loop runs for another 50 ms so that a late reply or timer would have time to call a
    // hook. The rig is still alive, so such a call would be recorded and seen below.
    QTimer::singleShot(50, [&] { drained = true; });
    test::waitUntil([&] { return drained; });
    EXPECT_TRUE(rig.asked.empty());
    EXPECT_TRUE(rig.told.isEmpty());
}

// The default dialogs speak the language the pages were set to ("zh" when none is stored).
TEST(UpdaterDialogs, SpeakThePagesLanguage) {
    struct Case {
        QString stored, title, restart, yes;
    };
    for (const Case &c :
         {Case{"en", "LUMORA update", "LUMORA has been updated. Restart now to use the new version?", "Yes"},
          Case{"zh", "LUMORA 更新", "LUMORA 已更新。现在重新启动以使用新版本吗？", "是"},
          Case{"", "LUMORA 更新", "LUMORA 已更新。现在重新启动以使用新版本吗？", "是"}}) {
        SCOPED_TRACE(c.stored.toStdString());
        // The language comes from a function, so the stored value is asked for and not fixed in
        // the hooks. An empty string stands for nothing stored and must give the same texts as
        // "zh".
        const UpdaterHooks hooks = UpdaterHooks::defaults([&] { return c.stored; });
        std::optional<bool> answer;
        hooks.confirmRestart([&](bool yes) { answer = yes; });
        // A QPointer turns null when the dialog is deleted, so it serves both to find the box and
        // to notice its end.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
                return !box.isNull();
            },
            5000));
        EXPECT_EQ(box->windowTitle(), c.title);
        EXPECT_EQ(box->text(), c.restart);
        EXPECT_EQ(box->button(QMessageBox::Yes)->text(), c.yes);
        // The No button is used and the callback must receive false; `answer` starts empty, so a
        // callback that never came is told apart from a refusal.
        box->button(QMessageBox::No)->click();
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 5000));
        EXPECT_FALSE(*answer);
        // The old box must be gone before the next round, or the search for a visible message box
        // could find it again and compare the wrong language.
        test::waitUntil([&] { return box.isNull(); }, 5000);
    }
}

}  // namespace
