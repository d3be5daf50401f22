#include "app/AssetScheme.h"
#include "app/AssetTable.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace lumora;

namespace {

QByteArray withoutCspMeta(QByteArray html) {
    const int start = html.indexOf("<meta http-equiv=\"Content-Security-Policy\"");
    if (start < 0) return html;
    const int end = html.indexOf('>', start);
    return html.remove(start, end - start + 1);
}

}  // namespace

// The embedded table is the real build output: every file comes back
// byte-identical, client routes get index.html.
TEST(Assets, EmbeddedTableServesTheBuiltFrontEnd) {
    const QDir dist(QStringLiteral(LUMORA_UI_DIST));
    const QByteArray index = test::readFile(dist.filePath("index.html"));
    ASSERT_FALSE(index.isEmpty());

    for (const char *route : {"/4", "/about", "/", "/no/such/page"}) {
        auto a = resolveAsset(assetTable(), QString::fromLatin1(route));
        ASSERT_TRUE(a) << route;
        EXPECT_EQ(a->path, QStringLiteral("/index.html")) << route;
        EXPECT_EQ(a->mimeType, QByteArray("text/html"));
        EXPECT_TRUE(a->bytes.contains("<meta http-equiv=\"Content-Security-Policy\""));
        EXPECT_EQ(withoutCspMeta(a->bytes), index) << route;
    }

    int assets = 0;
    for (QDirIterator it(dist.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString path = QLatin1Char('/') + dist.relativeFilePath(file);
        if (path.endsWith(QStringLiteral(".html"))) continue;
        auto a = resolveAsset(assetTable(), path);
        ASSERT_TRUE(a) << path.toStdString();
        EXPECT_EQ(a->path, path);
        EXPECT_EQ(a->bytes, test::readFile(file)) << path.toStdString();
        if (path.endsWith(QStringLiteral(".js"))) {
            EXPECT_EQ(a->mimeType, QByteArray("text/javascript"));
            ++assets;
        }
    }
    EXPECT_GT(assets, 0) << "the build output has no script";
}

// The generator puts a CSP into every HTML file that admits exactly its own
// inline scripts, by SHA-256 (hash computed independently with openssl).
TEST(Assets, GeneratorHashesInlineScriptsIntoTheCsp) {
    test::ScopedWorkDir wd;
    QDir().mkpath(wd.file("dist/assets"));
    QFile html(wd.file("dist/index.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write(
        "<!doctype html><html><head><script>window.__boot=1;</script>"
        "<script type=\"module\" src=\"/assets/app.js\"></script></head>"
        "<body><div id=\"root\"></div></body></html>");
    html.close();
    QFile js(wd.file("dist/assets/app.js"));
    ASSERT_TRUE(js.open(QIODevice::WriteOnly));
    js.write("console.log('app')");
    js.close();

    const QString gen = QFileInfo(QStringLiteral(LUMORA_HOST_BINARY)).dir().filePath("lumora_assetgen");
    QProcess p;
    p.start(gen, {wd.file("dist"), wd.file("out/table.cpp")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray table = test::readFile(wd.file("out/table.cpp"));
    EXPECT_TRUE(table.contains("\"/index.html\""));
    EXPECT_TRUE(table.contains("\"/assets/app.js\""));
    EXPECT_TRUE(table.contains("'sha256-sTxpoo7hV6zhrqyrLZXJSpuRVxb9l17F0O/0j7W5vBE='"));

    // A dist without index.html is refused.
    QProcess bad;
    bad.start(gen, {wd.file("dist/assets"), wd.file("out/bad.cpp")});
    ASSERT_TRUE(bad.waitForFinished(60000));
    EXPECT_NE(bad.exitCode(), 0);
}

// The documents' policy lets the page connect only to the add-in's link and
// show pictures only from the configured media origins: its own fetch,
// beacon or picture cannot carry anything to another address.
TEST(Assets, DocumentsConnectOnlyToTheAddinAndShowOnlyMediaPictures) {
    const auto index = resolveAsset(assetTable(), QStringLiteral("/index.html"));
    ASSERT_TRUE(index);
    const QByteArray html = AssetScheme::withPolicySources(
        index->bytes, {QStringLiteral("ws://127.0.0.1:4567"),
                       {QStringLiteral("https://media.example"), QStringLiteral("http://127.0.0.1:9"),
                        QStringLiteral("https://x.example; script-src *")}});
    const QRegularExpression meta(QStringLiteral("Content-Security-Policy\" content=\"([^\"]*)\""));
    const auto m = meta.match(QString::fromUtf8(html));
    ASSERT_TRUE(m.hasMatch());
    QMap<QString, QString> directives;
    for (const QString &d : m.captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = d.trimmed();
        directives.insert(t.section(QLatin1Char(' '), 0, 0), t.section(QLatin1Char(' '), 1));
    }
    EXPECT_EQ(directives.value("connect-src"), "'self' data: blob: ws://127.0.0.1:4567");
    EXPECT_EQ(directives.value("img-src"),
              "'self' data: blob: https://media.example http://127.0.0.1:9 https://x.examplescript-src*");
    EXPECT_EQ(directives.value("default-src"), "'self'");
    EXPECT_TRUE(directives.value("script-src").startsWith("'self'"));
    EXPECT_FALSE(directives.contains("script-src*"));
}

// The scheme handler's cache serves every file of the built front end with
// the same bytes as the files (index.html with its CSP, for client routes
// too), decompresses each entry once and shares it with every later request,
// also when the start-up warm-up and requests race for the same entries.
TEST(Assets, CacheServesTheOriginalBytesOnceDecompressed) {
    const QDir dist(QStringLiteral(LUMORA_UI_DIST));
    AssetCache cache(assetTable());

    std::vector<std::thread> racers;
    for (int i = 0; i < 4; ++i) racers.emplace_back([&cache] { cache.warmStartAssets(); });
    auto index = cache.resolve(QStringLiteral("/4"));
    for (auto &t : racers) t.join();
    ASSERT_TRUE(index);
    EXPECT_EQ(index->path, QStringLiteral("/index.html"));
    EXPECT_EQ(index->bytes, resolveAsset(assetTable(), QStringLiteral("/index.html"))->bytes);
    EXPECT_EQ(withoutCspMeta(index->bytes), test::readFile(dist.filePath("index.html")));

    int files = 0;
    for (QDirIterator it(dist.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString path = QLatin1Char('/') + dist.relativeFilePath(file);
        if (path.endsWith(QStringLiteral(".html"))) continue;
        const auto first = cache.resolve(path);
        const auto again = cache.resolve(path);
        ASSERT_TRUE(first && again) << path.toStdString();
        EXPECT_EQ(first->path, path);
        EXPECT_EQ(first->mimeType, mimeTypeFor(path));
        EXPECT_EQ(first->bytes, test::readFile(file)) << path.toStdString();
        // The same buffer both times: nothing was decompressed or copied again.
        EXPECT_EQ(first->bytes.constData(), again->bytes.constData()) << path.toStdString();
        ++files;
    }
    EXPECT_GT(files, 0);
    EXPECT_EQ(cache.resolve(QStringLiteral("/no/such/file.js"))->path, QStringLiteral("/index.html"));
}

// An entry whose data is not a brotli stream is refused (and stays refused),
// while the others are still served.
TEST(Assets, CacheRefusesAnEntryThatDoesNotDecompress) {
    static const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff, 0x00, 0x01};
    static const unsigned char empty[] = {0x3f};  // brotli stream of zero bytes
    const AssetEntry table[] = {{"/index.html", empty, 1, ""}, {"/assets/bad.js", garbage, 6, ""}};
    AssetCache cache(table);
    EXPECT_FALSE(cache.resolve(QStringLiteral("/assets/bad.js")));
    EXPECT_FALSE(cache.resolve(QStringLiteral("/assets/bad.js")));
    const auto index = cache.resolve(QStringLiteral("/about"));
    ASSERT_TRUE(index);
    EXPECT_TRUE(index->bytes.isEmpty());
}
