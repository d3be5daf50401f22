#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

struct HttpResult {
    bool reached = false;  // a reply with a status came back
    int status = 0;
    QByteArray body;
    QString error;  // why the request failed, when it did
};

// Blocking HTTP for the host's own requests (token check, stored-credential
// sign-in). Runs a local event loop, so it works on any QThread; the caller
// waits for the reply or the timeout.
HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body = {},
                       const QByteArray &contentType = {}, int timeoutMs = 15000);

}  // namespace lumora
