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
    QString error;
    const auto manifest = UpdateManifest::parse(parts.value(0), &error);
    if (manifest)
        for (const UpdatePackage &p : manifest->platforms)
            minisign::parseSignature(p.signature.toUtf8(), &error);
    Semver::parse(QString::fromUtf8(parts.value(0)));
    const auto key = minisign::parsePublicKey(parts.value(1), &error);
    minisign::publicKeyFromBase64(QString::fromLatin1(parts.value(1)), &error);
    const auto signature = minisign::parseSignature(parts.value(2), &error);
    if (key && signature) minisign::verify(*key, *signature, parts.value(0), &error);
    return 0;
}
