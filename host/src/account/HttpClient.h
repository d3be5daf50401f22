#pragma once

#include <QByteArray>
#include <QString>

#include <stop_token>

namespace lumora {

struct HttpResult {
    bool reached = false;  // a reply with a status came back
    int status = 0;
    QByteArray body;
    QString error;  // why the request failed, when it did
};

// Blocking HTTP for the host's own requests (token check, stored-credential
// sign-in). Runs a local event loop, so it works on any worker thread; the
// caller waits for the reply, the timeout, or `stop` (which aborts the
// request: shut-down does not wait for a silent service).
HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = {},
                       const QByteArray &contentType = {}, int timeoutMs = 15000, std::stop_token stop = {});

}  // namespace lumora
