#include "bridge/PageHttp.h"

#include "bridge/CommandTable.h"
#include "contract/Contract.h"
#include "events/EventBus.h"
#include "logging/Log.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>

namespace lumora {

namespace {

// A request that moves no data for this long is given up.
constexpr int TransferTimeoutMs = 30000;
constexpr int MaxRedirects = 10;

enum class ResponseType { Text, Json, Binary };

// Set on a reply the page cancelled with `http.abort`.
constexpr const char *CancelledProperty = "lumoraCancelled";
// Set on a reply given up by the host: a redirect out of scope, a reply over the cap.
constexpr const char *RefusedProperty = "lumoraRefused";
constexpr qsizetype MaxProgressIdLength = 100;

// Transfers a page named with `progressId`, so it can ask how far the upload
// got (`http.progress`) and cancel it (`http.abort`). Keyed by window label
// and id; an entry lives while its request is in flight. UI thread only.
struct Transfer {
    QPointer<QNetworkReply> reply;
    qint64 sent = 0;
    qint64 total = -1;
};
using Transfers = std::map<QString, Transfer>;

QString transferKey(const CallContext &ctx, const QString &id) { return ctx.windowLabel + QChar(0x1f) + id; }

// The optional `progressId` of a request: absent, or a short non-empty text.
std::optional<QString> progressIdOf(const QJsonObject &args, QString &error) {
    const QJsonValue v = args.value(QStringLiteral("progressId"));
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString() || v.toString().isEmpty() || v.toString().size() > MaxProgressIdLength) {
        error =
            QStringLiteral("invalid args: `progressId` must be a non-empty string of at most %1 characters")
                .arg(MaxProgressIdLength);
        return std::nullopt;
    }
    return v.toString();
}

struct Outgoing {
    QNetworkRequest request;
    QByteArray method;
    QByteArray data;
    std::unique_ptr<QHttpMultiPart> multipart;
    ResponseType responseType = ResponseType::Text;
};

// An HTTP token (method or header name).
bool isToken(const QString &s) {
    static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        const bool ok = (c.unicode() < 0x80 && c.isLetterOrNumber()) || extra.contains(c);
        if (!ok) return false;
    }
    return true;
}

bool hasLineBreakOrNul(const QString &s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

std::optional<QByteArray> strictBase64(const QString &text) {
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// A quoted parameter of Content-Disposition, escaped the way browsers do.
QByteArray dispositionValue(const QString &s) {
    QByteArray out = s.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

// Names a nested argument in an Args error: "`name`" -> "`body.name`".
QString nested(const Args &a, const QString &prefix) {
    QString text = a.error().toString();
    const qsizetype tick = text.indexOf(QLatin1Char('`'));
    if (tick >= 0) text.insert(tick + 1, prefix);
    return text;
}

QString buildMultipart(const QJsonArray &fields, std::unique_ptr<QHttpMultiPart> &out) {
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString at = QStringLiteral("body.fields[%1]").arg(i);
        if (!fields[i].isObject()) return QStringLiteral("invalid args: `%1` must be an object").arg(at);
        Args f(fields[i].toObject());
        const QString name = f.text("name");
        const auto value = f.optText("value");
        const auto base64 = f.optText("base64");
        const auto fileName = f.optText("fileName");
        const auto mime = f.optText("mime");
        if (!f.ok()) return nested(f, at + QLatin1Char('.'));
        if (value.has_value() == base64.has_value())
            return QStringLiteral("invalid args: `%1` needs exactly one of `value` and `base64`").arg(at);
        if (mime && hasLineBreakOrNul(*mime))
            return QStringLiteral("invalid args: `%1.mime` is not a media type").arg(at);

        QHttpPart part;
        QByteArray disposition = "form-data; name=" + dispositionValue(name);
        if (fileName) disposition += "; filename=" + dispositionValue(*fileName);
        part.setRawHeader("Content-Disposition", disposition);
        if (mime) part.setRawHeader("Content-Type", mime->toUtf8());
        if (value) {
            part.setBody(value->toUtf8());
        } else {
            const auto bytes = strictBase64(*base64);
            if (!bytes) return QStringLiteral("invalid args: `%1.base64` is not base64").arg(at);
            part.setBody(*bytes);
        }
        multipart->append(part);
    }
    out = std::move(multipart);
    return {};
}

// Fills the body of `out`; returns its default Content-Type, or the error text.
QString parseBody(const QJsonObject &b, Outgoing &out, QByteArray &defaultType) {
    Args a(b);
    const QString type = a.text("type");
    if (!a.ok()) return nested(a, QStringLiteral("body."));
    if (type == QLatin1String("text")) {
        const QString text = a.text("text");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        out.data = text.toUtf8();
        defaultType = "text/plain;charset=UTF-8";
    } else if (type == QLatin1String("json")) {
        if (!b.contains(QStringLiteral("json")))
            return QStringLiteral("invalid args: missing required key `body.json`");
        out.data = toJsonText(b.value(QStringLiteral("json"))).toUtf8();
        defaultType = "application/json";
    } else if (type == QLatin1String("binary")) {
        const QString base64 = a.text("base64");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        const auto bytes = strictBase64(base64);
        if (!bytes) return QStringLiteral("invalid args: `body.base64` is not base64");
        out.data = *bytes;
        defaultType = "application/octet-stream";
    } else if (type == QLatin1String("form")) {
        const QJsonArray fields = a.array("fields");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        return buildMultipart(fields, out.multipart);
    } else {
        return QStringLiteral("invalid args: `body.type` must be \"text\", \"json\", \"binary\" or \"form\"");
    }
    return {};
}

// Checks and converts the page's request; returns the error text, or empty.
QString parseRequest(const QJsonObject &o, const HttpScope &scope, Outgoing &out) {
    Args a(o);
    const QString urlText = a.text("url");
    const QString method = a.text("method");
    const QJsonObject headers = a.object("headers");
    const QString responseType = a.text("responseType");
    const QJsonValue body = o.value(QStringLiteral("body"));
    if (!a.ok()) return a.error().toString();
    if (!body.isUndefined() && !body.isNull() && !body.isObject())
        return QStringLiteral("invalid args: `body` must be an object");

    const QUrl url(urlText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return QStringLiteral("url not allowed: only http:// and https:// addresses (%1)")
            .arg(urlText.left(200));
    if (!scope.admits(url))
        return QStringLiteral("url not allowed: %1 is none of the program's services").arg(originOf(url));
    if (!isToken(method)) return QStringLiteral("invalid args: `method` must be an HTTP method");

    if (responseType == QLatin1String("text"))
        out.responseType = ResponseType::Text;
    else if (responseType == QLatin1String("json"))
        out.responseType = ResponseType::Json;
    else if (responseType == QLatin1String("binary"))
        out.responseType = ResponseType::Binary;
    else
        return QStringLiteral("invalid args: `responseType` must be \"text\", \"json\" or \"binary\"");

    QByteArray defaultType;
    if (body.isObject()) {
        const QString error = parseBody(body.toObject(), out, defaultType);
        if (!error.isEmpty()) return error;
    }

    QNetworkRequest request(url);
    bool hasContentType = false;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (!isToken(it.key()))
            return QStringLiteral("invalid args: header name `%1` is not valid").arg(it.key().left(100));
        if (forbiddenRequestHeader(it.key()))
            return QStringLiteral("invalid args: header `%1` is not allowed").arg(it.key());
        if (!it.value().isString() || hasLineBreakOrNul(it.value().toString()))
            return QStringLiteral("invalid args: header `%1` must be a one-line string").arg(it.key());
        if (it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            if (out.multipart) continue;  // the multipart body sets its own, with the boundary
            hasContentType = true;
        }
        request.setRawHeader(it.key().toLatin1(), it.value().toString().toUtf8());
    }
    if (!hasContentType && !defaultType.isEmpty()) request.setRawHeader("Content-Type", defaultType);

    // Each redirect is checked against the scope (see addHttp).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setTransferTimeout(TransferTimeoutMs);
    out.request = request;
    out.method = method.toLatin1().toUpper();
    return {};
}

// Any single JSON value, not only objects and arrays.
std::optional<QJsonValue> parseJson(const QByteArray &bytes) {
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + bytes + ']', &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

void answer(QNetworkReply *net, const QByteArray &method, ResponseType type, QByteArray bytes,
            const Reply &reply) {
    if (net->property(CancelledProperty).toBool()) return reply(false, QStringLiteral("request cancelled"));
    if (const QString refused = net->property(RefusedProperty).toString(); !refused.isEmpty()) {
        log::warn(log::Commands, "http.fetch {} {} given up: {}", method,
                  net->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), refused);
        return reply(false, refused);
    }
    const QVariant status = net->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = net->error();
    // Errors below 200 are transport failures (connection, TLS, proxy, timeout);
    // the others stand for HTTP statuses, which are answers like any other.
    if ((error != QNetworkReply::NoError && error < 200) || !status.isValid()) {
        const QString text =
            error == QNetworkReply::OperationCanceledError
                ? QStringLiteral("request timed out: no data for %1 s").arg(TransferTimeoutMs / 1000)
                : net->errorString();
        // No query or user info in the log: they may carry tokens.
        log::warn(log::Commands, "http.fetch {} {} failed: {}", method,
                  net->url().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo), text);
        return reply(false, text);
    }

    QJsonObject headers;
    std::map<QString, QString> joined;  // repeated headers joined as one, like fetch()
    for (const auto &[name, value] : net->rawHeaderPairs()) {
        const QString key = QString::fromLatin1(name).toLower();
        auto [it, fresh] = joined.try_emplace(key, QString::fromUtf8(value));
        if (!fresh) it->second += QStringLiteral(", ") + QString::fromUtf8(value);
    }
    for (const auto &[name, value] : joined) headers.insert(name, value);

    bytes += net->readAll();
    QJsonValue body;
    switch (type) {
    case ResponseType::Text: body = QString::fromUtf8(bytes); break;
    case ResponseType::Binary: body = QString::fromLatin1(bytes.toBase64()); break;
    case ResponseType::Json:
        if (bytes.trimmed().isEmpty()) {
            body = QJsonValue::Null;  // e.g. 204 No Content
        } else if (auto parsed = parseJson(bytes)) {
            body = *parsed;
        } else {
            return reply(false,
                         QStringLiteral("response body is not JSON (HTTP status %1)").arg(status.toInt()));
        }
        break;
    }
    bytes = QByteArray();  // the body holds its own copy: one copy the less while answering
    reply(true, QJsonObject{{QStringLiteral("status"), status.toInt()},
                            {QStringLiteral("headers"), headers},
                            {QStringLiteral("body"), body}});
}

// Reads the reply as it arrives into `into`, and gives it up once it
// passes `cap` (by its Content-Length or by what came).
void streamReply(QNetworkReply *net, qint64 cap, const std::shared_ptr<QByteArray> &into) {
    const auto giveUp = [net, cap] {
        net->setProperty(RefusedProperty, QStringLiteral("the reply is larger than %1 bytes").arg(cap));
        net->abort();
    };
    QObject::connect(net, &QNetworkReply::metaDataChanged, net, [net, cap, into, giveUp] {
        const QVariant length = net->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap) return giveUp();
        if (length.isValid()) into->reserve(qsizetype(length.toLongLong()));
    });
    QObject::connect(net, &QNetworkReply::readyRead, net, [net, cap, into, giveUp] {
        if (!net->property(RefusedProperty).isNull()) return;
        if (into->size() + net->bytesAvailable() > cap) return giveUp();
        into->append(net->readAll());
    });
}

}  // namespace

QString originOf(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1;
    if (defaultPort < 0 || url.host().isEmpty()) return {};
    return QStringLiteral("%1://%2:%3").arg(scheme, url.host().toLower()).arg(url.port(defaultPort));
}

bool HttpScope::admits(const QUrl &url) const {
    const QString origin = originOf(url);
    if (origin.isEmpty()) return false;
    for (const QString &allowed : origins)
        if (originOf(QUrl(allowed)) == origin) return true;
    return false;
}

bool forbiddenRequestHeader(const QString &name) {
    const QString n = name.toLower();
    return n == QLatin1String("host") || n == QLatin1String("origin") || n == QLatin1String("cookie") ||
           n == QLatin1String("referer") || n.startsWith(QLatin1String("proxy-")) ||
           n.startsWith(QLatin1String("sec-"));
}

void addHttp(CommandTable &table, QNetworkAccessManager &network, HttpScope scope) {
    auto transfers = std::make_shared<Transfers>();

    table.add(commands::HttpFetch, [&network, transfers, scope](const QJsonObject &args,
                                                                const CallContext &ctx, Reply reply) {
        Outgoing out;
        QString error = parseRequest(args, scope, out);
        const std::optional<QString> progressId = progressIdOf(args, error);
        if (!error.isEmpty()) return reply(false, error);
        const QString key = progressId ? transferKey(ctx, *progressId) : QString();
        if (progressId && transfers->count(key))
            return reply(false, QStringLiteral("progressId %1 is already in use").arg(*progressId));

        QNetworkReply *net = nullptr;
        if (out.multipart) {
            net = network.sendCustomRequest(out.request, out.method, out.multipart.get());
            out.multipart.release()->setParent(net);
        } else {
            net = network.sendCustomRequest(out.request, out.method, out.data);
        }
        if (progressId) {
            (*transfers)[key] = Transfer{net};
            QObject::connect(net, &QNetworkReply::uploadProgress, net,
                             [transfers, key](qint64 sent, qint64 total) {
                                 auto it = transfers->find(key);
                                 if (it == transfers->end()) return;
                                 it->second.sent = sent;
                                 it->second.total = total;
                             });
        }
        QObject::connect(net, &QNetworkReply::redirected, net, [net, scope](const QUrl &to) {
            if (scope.admits(to)) return Q_EMIT net->redirectAllowed();
            net->setProperty(RefusedProperty,
                             QStringLiteral("redirect to %1 not allowed: none of the program's services")
                                 .arg(originOf(to).isEmpty() ? to.scheme() : originOf(to)));
            net->abort();
        });
        auto bytes = std::make_shared<QByteArray>();
        streamReply(net, scope.maxReplyBytes, bytes);
        QObject::connect(net, &QNetworkReply::finished, net,
                         [net, method = out.method, type = out.responseType, reply, transfers, key, bytes] {
                             if (!key.isEmpty()) transfers->erase(key);
                             answer(net, method, type, std::move(*bytes), reply);
                             net->deleteLater();
                         });
    });

    // How far the upload of a named transfer got: {sent, total} in bytes
    // (total -1 while unknown), or null when no such transfer is in flight.
    table.add(commands::HttpProgress,
              [transfers](const QJsonObject &args, const CallContext &ctx, Reply reply) {
                  Args a(args);
                  const QString id = a.text("progressId");
                  if (!a.ok()) return reply(false, a.error());
                  const auto it = transfers->find(transferKey(ctx, id));
                  if (it == transfers->end()) return reply(true, QJsonValue::Null);
                  reply(true, QJsonObject{{QStringLiteral("sent"), double(it->second.sent)},
                                          {QStringLiteral("total"), double(it->second.total)}});
              });

    // Cancels a named transfer; its `http.fetch` fails with "request cancelled".
    // Answers whether a transfer was in flight.
    table.add(commands::HttpAbort, [transfers](const QJsonObject &args, const CallContext &ctx, Reply reply) {
        Args a(args);
        const QString id = a.text("progressId");
        if (!a.ok()) return reply(false, a.error());
        const auto it = transfers->find(transferKey(ctx, id));
        if (it == transfers->end() || !it->second.reply) return reply(true, false);
        QNetworkReply *net = it->second.reply.data();
        net->setProperty(CancelledProperty, true);
        log::info(log::Commands, "http.fetch {} cancelled by the page", id.toStdString());
        net->abort();
        reply(true, true);
    });
}

}  // namespace lumora
