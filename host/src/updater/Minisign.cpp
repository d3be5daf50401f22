/*
 * Turns the text of minisign key and signature files into fixed-size structs and checks a
 * signature against data held in memory. The parsers split the text into lines, decode the base64
 * ones and check each decoded length before copying bytes out at fixed offsets, so verify works on
 * complete fields. verify compares key ids, then checks the signature over the data, then the one
 * over the trusted comment. Failures come back as errors: "malformed" for text that cannot be
 * read, "unverified" for a check that did not hold.
 */
#include "updater/Minisign.h"

#include "core/Base64.h"

#include <QList>

#include <sodium.h>

#include <cstring>

namespace lumora::minisign {

namespace {

constexpr const char *UntrustedPrefix = "untrusted comment:";
// The trailing space is part of the prefix, so parseSignature cuts 17 characters and the comment
// starts at its first real character. The signed bytes are the text after that space.
constexpr const char *TrustedPrefix = "trusted comment: ";

Error malformed(const QString &why) { return fail(QStringLiteral("malformed"), why); }
Error refused(const QString &why) { return fail(QStringLiteral("unverified"), why); }

// Lines without their "\r\n" or "\n" endings.
QList<QByteArray> lines(const QByteArray &text) {
    // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the loops below leave "a" and "b". Empty lines
    // are dropped only at the end, so one in the middle still counts and fails the line-count
    // checks.
    QList<QByteArray> out = text.split('\n');
    for (QByteArray &l : out)
        if (l.endsWith('\r')) l.chop(1);
    while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
    return out;
}

Result<QByteArray> strictBase64(const QByteArray &text) { return decodeBase64(text.trimmed()); }

// N comes from the destination array. The caller must already have checked that `from` holds at
// least offset + N bytes, as memcpy checks nothing.
template <std::size_t N>
void copyTo(std::array<unsigned char, N> &out, const QByteArray &from, qsizetype offset) {
    std::memcpy(out.data(), from.constData() + offset, N);
}

Result<void> ensureSodium() {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // an error and calling this before every verification is fine.
    if (sodium_init() < 0)
        return fail(QStringLiteral("sodium"), QStringLiteral("libsodium could not be initialised"));
    return {};
}

}  // namespace

Result<PublicKey> parsePublicKey(const QByteArray &fileText) {
    const QList<QByteArray> l = lines(fileText);
    // The key line may stand alone or follow its untrusted comment.
    qsizetype keyLine = 0;
    if (!l.isEmpty() && l.front().startsWith(UntrustedPrefix)) keyLine = 1;
    // Also guards the index below: an empty file gives 0 lines against 1 expected, a comment
    // without a key 1 against 2.
    if (l.size() != keyLine + 1)
        return malformed(QStringLiteral("a public-key file has a comment line and a key line"));
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key, hence the copy offsets 2 and 10.
    const auto raw = strictBase64(l[keyLine]);
    if (!raw || raw->size() != 42 || !raw->startsWith("Ed"))
        return malformed(QStringLiteral("the public key line is not a minisign Ed25519 key"));
    PublicKey key;
    copyTo(key.keyId, *raw, 2);
    copyTo(key.key, *raw, 10);
    return key;
}

Result<PublicKey> publicKeyFromBase64(const QString &base64) {
    // Two layers of base64: this one yields the text of the key file, and parsePublicKey decodes
    // the key line inside it.
    const auto text = strictBase64(base64.toLatin1());
    if (!text || text->isEmpty()) return malformed(QStringLiteral("the public key setting is not base64"));
    return parsePublicKey(*text);
}

Result<Signature> parseSignature(const QByteArray &fileText) {
    const QList<QByteArray> l = lines(fileText);
    if (l.size() != 4 || !l[0].startsWith(UntrustedPrefix) || !l[2].startsWith(TrustedPrefix))
        return malformed(
            QStringLiteral("a signature file has four lines: untrusted comment, signature, "
                           "trusted comment, global signature"));
    const auto sig = strictBase64(l[1]);
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74.
    if (!sig || sig->size() != 74) return malformed(QStringLiteral("the signature line is malformed"));
    Signature s;
    if (sig->startsWith("ED"))
        s.prehashed = true;
    else if (!sig->startsWith("Ed"))
        return malformed(QStringLiteral("unsupported signature algorithm"));
    copyTo(s.keyId, *sig, 2);
    copyTo(s.signature, *sig, 10);
    s.trustedComment = l[2].mid(qsizetype(std::strlen(TrustedPrefix)));

    const auto global = strictBase64(l[3]);
    if (!global || global->size() != 64)
        return malformed(QStringLiteral("the trusted comment signature line is malformed"));
    copyTo(s.globalSignature, *global, 0);
    return s;
}

Result<void> verify(const PublicKey &key, const Signature &s, const QByteArray &data) {
    if (Result<void> sodium = ensureSodium(); !sodium) return sodium;
    // Comparing ids first lets the error name both keys; a matching id proves nothing by itself,
    // the two signature checks below decide.
    if (s.keyId != key.keyId)
        return refused(QStringLiteral("signed by key %1, expected key %2")
                           .arg(keyIdText(s.keyId), keyIdText(key.keyId)));

    // "ED" signs the BLAKE2b-512 hash of the file, "Ed" the file itself.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    const auto *message = reinterpret_cast<const unsigned char *>(data.constData());
    size_t messageSize = size_t(data.size());
    if (s.prehashed) {
        crypto_generichash(hash.data(), hash.size(), message, messageSize, nullptr, 0);
        message = hash.data();
        messageSize = hash.size();
    }
    if (crypto_sign_verify_detached(s.signature.data(), message, messageSize, key.key.data()) != 0)
        return refused(QStringLiteral("the signature does not match the file"));

    // Rebuilds what the global signature covers: the 64 raw signature bytes, then the comment
    // without its prefix. Callers may rely on trustedComment only after this check has passed.
    QByteArray global(reinterpret_cast<const char *>(s.signature.data()), qsizetype(s.signature.size()));
    global += s.trustedComment;
    if (crypto_sign_verify_detached(s.globalSignature.data(),
                                    reinterpret_cast<const unsigned char *>(global.constData()),
                                    size_t(global.size()), key.key.data()) != 0)
        return refused(QStringLiteral("the trusted comment signature does not match"));
    return {};
}

QString keyIdText(const std::array<unsigned char, 8> &keyId) {
    QString out;
    // Last byte first, two digits each: the bytes 01 02 03 04 05 06 07 08 read "0807060504030201".
    for (auto it = keyId.rbegin(); it != keyId.rend(); ++it)
        out += QStringLiteral("%1").arg(uint(*it), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

}  // namespace lumora::minisign
