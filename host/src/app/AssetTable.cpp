/*
 * Turns request paths into decompressed front-end files with a MIME type. A path is compared with
 * the table's entries and falls back to "/index.html" when none matches. resolveAsset decompresses
 * on each call, while AssetCache keeps one slot per table entry and fills it once. Its resolve and
 * warmStartAssets both go through bytesOf, so a warm-up and a request that meet on the same entry
 * share one decompression.
 */
#include "app/AssetTable.h"

#include "logging/Log.h"

#include <QRegularExpression>

#include <brotli/decode.h>

#include <mutex>

namespace lumora {

namespace {

std::optional<QByteArray> decompress(const AssetEntry &e) {
    BrotliDecoderState *st = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!st) return std::nullopt;
    QByteArray out;
    size_t availIn = size_t(e.size);
    const uint8_t *next = e.data;
    uint8_t buf[64 * 1024];
    BrotliDecoderResult r;
    // Each round drains the 64 KiB buffer into `out`, while the decoder itself advances `next` and
    // `availIn`. An entry of 150 KiB takes three rounds: 64, 64 and 22.
    do {
        size_t availOut = sizeof buf;
        uint8_t *o = buf;
        r = BrotliDecoderDecompressStream(st, &availIn, &next, &availOut, &o, nullptr);
        out.append(reinterpret_cast<const char *>(buf), qsizetype(sizeof buf - availOut));
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(st);
    // The whole stream was handed over at once, so a decoder asking for more input means a
    // truncated entry. That counts as failure, like corrupt data, and the partial output is
    // dropped.
    if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
    return out;
}

const AssetEntry *find(std::span<const AssetEntry> table, const QString &path) {
    const QByteArray key = path.toUtf8();
    for (const AssetEntry &e : table)
        if (key == e.path) return &e;
    return nullptr;
}

}  // namespace

QByteArray mimeTypeFor(const QString &path) {
    static const std::pair<const char *, const char *> types[] = {
        {".html", "text/html"},    {".js", "text/javascript"},    {".mjs", "text/javascript"},
        {".css", "text/css"},      {".json", "application/json"}, {".map", "application/json"},
        {".svg", "image/svg+xml"}, {".png", "image/png"},         {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},   {".gif", "image/gif"},         {".webp", "image/webp"},
        {".ico", "image/x-icon"},  {".woff", "font/woff"},        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},      {".txt", "text/plain"},        {".wasm", "application/wasm"},
    };
    // Each suffix includes its dot, so the order of the list does not matter: "a.mjs" does not end
    // in ".js", nor "a.woff2" in ".woff".
    for (const auto &[ext, type] : types)
        if (path.endsWith(QLatin1String(ext), Qt::CaseInsensitive)) return type;
    return "application/octet-stream";
}

std::optional<Asset> resolveAsset(std::span<const AssetEntry> table, const QString &path) {
    const AssetEntry *e = find(table, path);
    if (!e) e = find(table, QStringLiteral("/index.html"));
    if (!e) return std::nullopt;
    auto bytes = decompress(*e);
    if (!bytes) {
        log::warn(log::Base, "failed to decompress asset {}", e->path);
        return std::nullopt;
    }
    // The type follows the entry found, not the request: "/about" answered with "/index.html" must
    // go out as text/html.
    const QString served = QString::fromUtf8(e->path);
    return Asset{served, *bytes, mimeTypeFor(served)};
}

struct AssetCache::Slot {
    std::once_flag once;
    std::optional<QByteArray> bytes;  // empty when the entry does not decompress
};

AssetCache::AssetCache(std::span<const AssetEntry> table)
    : table_(table), slots_(std::make_unique<Slot[]>(table.size())) {}

AssetCache::~AssetCache() = default;

const AssetEntry *AssetCache::find(const QString &path) const { return lumora::find(table_, path); }

const QByteArray *AssetCache::bytesOf(const AssetEntry &e) {
    // The slot index is the entry's offset in the table, so `e` must refer to an element of table_
    // itself, never to a copy.
    Slot &slot = slots_[size_t(&e - table_.data())];
    // A second caller waits for the first one's result instead of
    // decompressing the same entry again.
    std::call_once(slot.once, [&] {
        slot.bytes = decompress(e);
        if (!slot.bytes) log::warn(log::Base, "failed to decompress asset {}", e.path);
    });
    // The slot is not written again after call_once, so the pointer stays valid as long as the
    // cache lives.
    return slot.bytes ? &*slot.bytes : nullptr;
}

std::optional<Asset> AssetCache::resolve(const QString &path) {
    const AssetEntry *e = find(path);
    if (!e) e = find(QStringLiteral("/index.html"));
    if (!e) return std::nullopt;
    const QByteArray *bytes = bytesOf(*e);
    if (!bytes) return std::nullopt;
    const QString served = QString::fromUtf8(e->path);
    return Asset{served, *bytes, mimeTypeFor(served)};
}

void AssetCache::warmStartAssets() {
    const AssetEntry *index = find(QStringLiteral("/index.html"));
    if (!index) return;
    const QByteArray *html = bytesOf(*index);
    if (!html) return;
    // Captures root-relative addresses such as "/assets/a.js"; one with a scheme, a query or a
    // fragment does not match.
    static const QRegularExpression loaded(QStringLiteral("(?:src|href)=\"(/[^\"?#]+)\""));
    // There is no fallback to the index here: a captured path without an entry is skipped.
    for (auto it = loaded.globalMatch(QString::fromUtf8(*html)); it.hasNext();)
        if (const AssetEntry *e = find(it.next().captured(1))) bytesOf(*e);
}

}  // namespace lumora
