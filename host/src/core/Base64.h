#pragma once

#include "core/Result.h"

#include <QByteArray>

namespace lumora {

// Strict base64: a character outside the alphabet or bad padding is an
// error, never skipped (Qt's default decoding drops what it cannot read).
inline Result<QByteArray> decodeBase64(const QByteArray &text) {
    auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return fail(QStringLiteral("base64"), QStringLiteral("not base64"));
    return *decoded;
}

}  // namespace lumora
