#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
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
// Returns nothing only when the entry cannot be decompressed. Decompresses on
// every call; the scheme handler serves through an AssetCache instead.
std::optional<Asset> resolveAsset(std::span<const AssetEntry> table, const QString &path);

QByteArray mimeTypeFor(const QString &path);

// The table's entries decompressed once, on first use, and then served from
// memory: every later request shares the same bytes, without copying them.
// Safe to use from several threads at once.
class AssetCache {
public:
    explicit AssetCache(std::span<const AssetEntry> table);
    ~AssetCache();
    AssetCache(const AssetCache &) = delete;
    AssetCache &operator=(const AssetCache &) = delete;

    // As resolveAsset, from the cache.
    std::optional<Asset> resolve(const QString &path);

    // Decompresses "/index.html" and the assets it loads itself (its scripts
    // and style sheets), so a window's first requests find them ready.
    void warmStartAssets();

private:
    struct Slot;
    const AssetEntry *find(const QString &path) const;
    const QByteArray *bytesOf(const AssetEntry &e);

    std::span<const AssetEntry> table_;
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace lumora
