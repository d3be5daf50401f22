#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkAccessManager;

namespace lumora {

class CommandTable;

// What pages may reach through `http.fetch`: the origins (scheme, host and
// port) of the configured addresses and nothing else, redirects included;
// replies up to a size.
struct HttpScope {
    QStringList origins;  // any address of each origin; only its origin counts
    qint64 maxReplyBytes = qint64(64) * 1024 * 1024;

    bool admits(const QUrl &url) const;
};

// "http://host:port" of an address, with the scheme's default port filled
// in; empty for anything but http and https.
QString originOf(const QUrl &url);

// Request headers a page may never set: they would make the request pass
// for the engine's own or for another site's (Host, Origin, Cookie,
// Referer, Proxy-*, Sec-*).
bool forbiddenRequestHeader(const QString &name);

// `http.fetch`: the pages' HTTP client, within `scope`. The request runs
// asynchronously on `network` (which lives on the UI thread); the reply is
// read as it arrives and given up once it passes the cap. Any HTTP status
// is an answer; only a failed transfer is an error.
void addHttp(CommandTable &table, QNetworkAccessManager &network, HttpScope scope);

}  // namespace lumora
