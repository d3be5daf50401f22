#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <stop_token>

namespace lumora {

// A reply with a status, whatever the status.
struct HttpReply {
    int status = 0;
    QByteArray body;
};

// Blocking HTTP for the host's own requests (token check, stored-credential
// sign-in). Runs a local event loop, so it works on any worker thread; the
// caller waits for the reply, the timeout, or `stop` (which aborts the
// request: shut-down does not wait for a silent service). No reply (refused,
// timed out, aborted) is an Error with the code "unreached" and the network
// layer's text, which names the address.
Result<HttpReply> httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = {},
                              const QByteArray &contentType = {}, int timeoutMs = 15000,
                              std::stop_token stop = {});

}  // namespace lumora
