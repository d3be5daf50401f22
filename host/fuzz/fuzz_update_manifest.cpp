// The updater's parsers: the update manifest (JSON), the minisign public key
// and signature files, and a verification with whatever they gave.
// Input: manifest, public-key file and signature file, separated by NUL.

#include "FuzzSupport.h"
#include "updater/Manifest.h"
#include "updater/Minisign.h"
#include "updater/Semver.h"

using namespace lumora;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    const auto manifest = UpdateManifest::parse(parts.value(0));
    if (manifest)
        for (const UpdatePackage &p : manifest->platforms)
            (void)minisign::parseSignature(p.signature.toUtf8());
    Semver::parse(QString::fromUtf8(parts.value(0)));
    const auto key = minisign::parsePublicKey(parts.value(1));
    (void)minisign::publicKeyFromBase64(QString::fromLatin1(parts.value(1)));
    const auto signature = minisign::parseSignature(parts.value(2));
    if (key && signature) (void)minisign::verify(*key, *signature, parts.value(0));
    return 0;
}
