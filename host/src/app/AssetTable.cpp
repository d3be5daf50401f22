#include "app/AssetTable.h"

#include "logging/Log.h"

#include <brotli/decode.h>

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
    do {
        size_t availOut = sizeof buf;
        uint8_t *o = buf;
        r = BrotliDecoderDecompressStream(st, &availIn, &next, &availOut, &o, nullptr);
        out.append(reinterpret_cast<const char *>(buf), qsizetype(sizeof buf - availOut));
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(st);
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
    const QString served = QString::fromUtf8(e->path);
    return Asset{served, *bytes, mimeTypeFor(served)};
}

}  // namespace lumora
