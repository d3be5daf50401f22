/*
 * Turns one asynchronous Qt request into a call that waits: a local event loop runs until the
 * reply reports that it has finished, whether by an answer, the transfer timeout or an abort from
 * the stop token. A status code then decides between a reply and an error.
 */
#include "account/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <memory>

namespace lumora {

Result<HttpReply> httpRequest(const QByteArray &method, const QString &url, const QByteArray &body,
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
            // Queued to the loop's thread, because the reply may only be touched there. If stop
            // was requested beforehand, the callback runs at once and the abort waits in the queue
            // until exec.
            QMetaObject::invokeMethod(
                &loop, [reply] { reply->abort(); }, Qt::QueuedConnection);
        });
        if (!reply->isFinished()) loop.exec();
    }

    // Deleted on every way out.
    const std::unique_ptr<QNetworkReply> owned(reply);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return fail(QStringLiteral("unreached"), reply->errorString());
    return HttpReply{status.toInt(), reply->readAll()};
}

}  // namespace lumora
