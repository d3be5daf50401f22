#pragma once

// minisign signatures, checked with libsodium.
//
// Public-key file:  "untrusted comment: ...\n" + base64("Ed" | key id[8] | key[32])
// Signature file:   "untrusted comment: ...\n"
//                   base64(algorithm[2] | key id[8] | signature[64])
//                   "trusted comment: <text>\n"
//                   base64(global signature[64])
// The algorithm is "Ed" (Ed25519 over the file) or "ED" (Ed25519 over the
// BLAKE2b-512 hash of the file). The global signature is Ed25519 over
// signature[64] followed by the trusted comment text, so the comment cannot
// be changed either.

#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace lumora::minisign {

struct PublicKey {
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 32> key{};
};

struct Signature {
    bool prehashed = false;  // "ED"
    std::array<unsigned char, 8> keyId{};
    std::array<unsigned char, 64> signature{};
    QByteArray trustedComment;
    std::array<unsigned char, 64> globalSignature{};
};

// Reads the text of a public-key file.
Result<PublicKey> parsePublicKey(const QByteArray &fileText);

// Reads the setting form of a public key: base64 of the public-key file.
Result<PublicKey> publicKeyFromBase64(const QString &base64);

// Reads the text of a .sig file.
Result<Signature> parseSignature(const QByteArray &fileText);

// Success when the signature is by `key`, matches `data` and its trusted
// comment is intact; otherwise an error saying which of them failed.
Result<void> verify(const PublicKey &key, const Signature &signature, const QByteArray &data);

// Hex of a key id as minisign prints it (the id read as a little-endian number).
QString keyIdText(const std::array<unsigned char, 8> &keyId);

}  // namespace lumora::minisign
