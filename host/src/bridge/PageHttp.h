#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QObject;

namespace lumora {

class CommandTable;

// What pages may reach through `http.fetch`: the origins (scheme, host and
// port) of the configured addresses and nothing else, redirects included;
// replies up to a size.
struct HttpScope {
    QStringList origins;  // any address of each origin; only its origin counts
    qint64 maxReplyBytes = qint64(64) * 1024 * 1024;
    int transferTimeoutMs = 30000;  // a request that moves no data this long is given up

    bool admits(const QUrl &url) const;
};

// Request headers a page may never set: they would make the request pass
// for the engine's own or for another site's (Host, Origin, Cookie,
// Referer, Proxy-*, Sec-*).
bool forbiddenRequestHeader(const QString &name);

// `http.fetch`: the pages' HTTP client, within `scope`. Requests run on a
// thread of their own (net/HttpTransport) and carry only the headers the page
// gave; the reply is read as it arrives and given up once it passes the cap.
// Any HTTP status is an answer; only a failed transfer is an error. The
// transport ends with `owner`.
void addHttp(CommandTable &table, QObject &owner, HttpScope scope);

}  // namespace lumora
