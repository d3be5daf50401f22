#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>

namespace lumora {

// One embedded front-end file, brotli-compressed at build time.
struct AssetEntry {
    const char *path;           // "/index.html", "/assets/index-1a2b.js", ...
    const unsigned char *data;  // brotli stream
    long long size;             // compressed size
    const char *scriptHashes;   // HTML only: CSP hashes of its inline scripts
};

// The generated table (lumora_assetgen).
std::span<const AssetEntry> assetTable();

struct Asset {
    QString path;      // the entry actually served
    QByteArray bytes;  // decompressed
    QByteArray mimeType;
};

// Looks a request path up in the table. A path that names no entry is answered
// with "/index.html" so client-side routes ("/4", "/about") load the front end.
// Returns nothing only when the entry cannot be decompressed.
std::optional<Asset> resolveAsset(std::span<const AssetEntry> table, const QString &path);

QByteArray mimeTypeFor(const QString &path);

}  // namespace lumora
