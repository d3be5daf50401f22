// The asset scheme's path resolution: any request path against a small
// table compressed like the real one (an unknown path gets /index.html).

#include "FuzzSupport.h"
#include "app/AssetTable.h"

#include <brotli/encode.h>

#include <vector>

using namespace lumora;

namespace {

// Setup runs once, then each input is decoded to a path and looked up in one shared table, whose
// entries take raw pointers into blobs, so blobs must stay alive and unchanged as long as entries.
struct Table {
    std::vector<std::vector<uint8_t>> blobs;
    std::vector<AssetEntry> entries;

    Table() {
        const std::pair<const char *, const char *> files[] = {
            {"/index.html", "<!doctype html><script>1</script>"},
            {"/assets/index-1a2b.js", "console.log(1)"},
            {"/assets/style.css", "body{}"},
            {"/favicon.ico", "\x00\x00\x01\x00"},
        };
        for (const auto &[path, content] : files) {
            std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(strlen(content)) + 16);
            // Goes in as the buffer's capacity and comes back as the number of bytes written,
            // which the resize below trims to so that size() is the compressed length.
            size_t outSize = out.size();
            BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                  strlen(content), reinterpret_cast<const uint8_t *>(content), &outSize,
                                  out.data());
            out.resize(outSize);
            blobs.push_back(std::move(out));
        }
        for (size_t i = 0; i < std::size(files); ++i)
            entries.push_back({files[i].first, blobs[i].data(), (long long)blobs[i].size(), ""});
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built on the first input and kept for later ones, so the files are compressed only once.
    static Table table;
    // Bytes that are not valid UTF-8 become replacement characters, so no input is rejected.
    const QString path = fuzz::text(data, size);
    const auto asset = resolveAsset(table.entries, path);
    if (!asset) __builtin_trap();  // every path resolves, at worst to /index.html
    // The result is dropped: this call is only run to see that it survives the path.
    mimeTypeFor(path);
    return 0;
}
