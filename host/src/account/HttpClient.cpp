/*
 * Performs one HTTP request and blocks the calling thread in a local event loop until the reply
 * finishes. A timeout or a stop also ends as a finished reply, so each case leaves by the same
 * path.
 */
#include "account/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace lumora {

HttpResult httpRequest(const QByteArray &method, const QString &url, const QByteArray &body,
                       const QByteArray &contentType, int timeoutMs, std::stop_token stop) {
    QNetworkAccessManager nam;
    QNetworkRequest req{QUrl(url)};
    req.setTransferTimeout(timeoutMs);
    if (!contentType.isEmpty()) req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = nam.sendCustomRequest(req, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    {
        // Runs on the thread that stops; the abort itself happens in this loop.
        std::stop_callback abort(stop, [&loop, reply] {
            // If stop was already requested, this callback runs during construction; queuing holds
            // the abort until exec() runs.
            QMetaObject::invokeMethod(
                &loop, [reply] { reply->abort(); }, Qt::QueuedConnection);
        });
        if (!reply->isFinished()) loop.exec();
    }

    HttpResult r;
    // Valid once an HTTP status arrived, so a 404 counts as reached, while a refused connection
    // fills error instead.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    r.reached = status.isValid();
    r.status = status.toInt();
    r.body = reply->readAll();
    if (!r.reached) r.error = reply->errorString();
    delete reply;
    return r;
}

}  // namespace lumora
