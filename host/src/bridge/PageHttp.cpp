/*
 * Lets a page send HTTP requests through the host, follow their upload and cancel them, as three
 * commands sharing one transport and one table of named transfers. A fetch has its arguments,
 * address, body and headers checked, becomes a job for the transport, and is answered by a
 * completion callback that turns the outcome into the page's reply. A named transfer is entered in
 * the table before its job is submitted and taken out by that callback; in between, the other two
 * commands reach its shared state there. One lock covers the table and another the transport
 * pointer, which becomes null once the owner is destroyed.
 */
#include "bridge/PageHttp.h"

#include "bridge/CommandTable.h"
#include "contract/Contract.h"
#include "core/Base64.h"
#include "events/EventBus.h"
#include "logging/Log.h"
#include "net/HttpTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QUrl>

#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace lumora {

namespace {

// Decides how `answer` puts the reply body into JSON: as a string, as the parsed value, or as
// base64 text.
enum class ResponseType { Text, Json, Binary };

constexpr qsizetype MaxProgressIdLength = 100;

// Transfers a page named with `progressId`, so it can ask how far the upload
// got (`http.progress`) and cancel it (`http.abort`). Keyed by window label
// and id; an entry lives while its request is in flight. The commands use
// it on the UI thread, the transport when a transfer ends.
struct Transfers {
    // Also held while `cancelled` is set and while the completion reads it, so a cancel either
    // comes before the entry is removed and wins, or finds no entry.
    std::mutex mutex;
    // The state is shared with the running job, so its address also tells which transfer an entry
    // belongs to.
    std::map<QString, std::shared_ptr<TransferState>> named;
};

// The separator keeps label "a" with id "bc" apart from label "ab" with id "c". It also means a
// key is never empty, so the fetch can use an empty key for an unnamed transfer.
QString transferKey(const CallContext &ctx, const QString &id) { return ctx.windowLabel + QChar(0x1f) + id; }

Error invalid(const QString &text) { return fail(QStringLiteral("invalid_args"), text); }

// The optional `progressId` of a request: absent, or a short non-empty text.
Result<std::optional<QString>> progressIdOf(const QJsonObject &args) {
    const QJsonValue v = args.value(QStringLiteral("progressId"));
    // Absent and null both succeed with an empty optional; the caller must tell that apart from an
    // error Result.
    if (v.isUndefined() || v.isNull()) return std::optional<QString>();
    if (!v.isString() || v.toString().isEmpty() || v.toString().size() > MaxProgressIdLength)
        return invalid(
            QStringLiteral("invalid args: `progressId` must be a non-empty string of at most %1 characters")
                .arg(MaxProgressIdLength));
    return std::optional(v.toString());
}

// What `parseRequest` hands on: the job goes to the transport, while the response type stays
// behind for `answer`.
struct Outgoing {
    HttpJob job;
    ResponseType responseType = ResponseType::Text;
};

// An HTTP token (method or header name).
bool isToken(const QString &s) {
    static const QString extra = QStringLiteral("!#$%&'*+-.^_`|~");
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        // `isLetterOrNumber` accepts letters of every script, such as "é", so the ASCII bound is
        // needed. It also lets `parseRequest` convert names and methods with `toLatin1` without
        // loss.
        const bool ok = (c.unicode() < 0x80 && c.isLetterOrNumber()) || extra.contains(c);
        if (!ok) return false;
    }
    return true;
}

// A line break inside a header value would end that header and start another one, so such values
// are refused rather than cleaned up.
bool hasLineBreakOrNul(const QString &s) {
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

Result<QByteArray> strictBase64(const QString &text) { return decodeBase64(text.toLatin1()); }

// Names a nested argument in an Args error: "`name`" -> "`body.name`".
Error nested(const Args &a, const QString &prefix) {
    Error error = a.failure();
    // Just the first backtick is used, as that one opens the argument's name. A text without a
    // backtick passes through unchanged, and the error code is kept either way.
    const qsizetype tick = error.text.indexOf(QLatin1Char('`'));
    if (tick >= 0) error.text.insert(tick + 1, prefix);
    return error;
}

// Converts the fields in order and stops at the first bad one, naming it by its index from zero.
// An empty array gives an empty form, which still counts as a form body.
Result<std::vector<FormPart>> parseForm(const QJsonArray &fields) {
    std::vector<FormPart> out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QString at = QStringLiteral("body.fields[%1]").arg(i);
        if (!fields[i].isObject())
            return invalid(QStringLiteral("invalid args: `%1` must be an object").arg(at));
        Args f(fields[i].toObject());
        const QString name = f.text("name");
        const auto value = f.optText("value");
        const auto base64 = f.optText("base64");
        const auto fileName = f.optText("fileName");
        const auto mime = f.optText("mime");
        // One check covers the five reads above. A bad `name` in the third field is reported as
        // `body.fields[2].name`.
        if (!f.ok()) return nested(f, at + QLatin1Char('.'));
        // Equal answers mean that both or neither were given; an empty string counts as given.
        if (value.has_value() == base64.has_value())
            return invalid(
                QStringLiteral("invalid args: `%1` needs exactly one of `value` and `base64`").arg(at));
        if (mime && hasLineBreakOrNul(*mime))
            return invalid(QStringLiteral("invalid args: `%1.mime` is not a media type").arg(at));

        FormPart part{name, {}, fileName, mime};
        if (value) {
            part.data = value->toUtf8();
        } else {
            const auto bytes = strictBase64(*base64);
            if (!bytes) return invalid(QStringLiteral("invalid args: `%1.base64` is not base64").arg(at));
            part.data = *bytes;
        }
        out.push_back(std::move(part));
    }
    return out;
}

// A request's body and the Content-Type it goes with unless the page names one.
struct Body {
    std::optional<QByteArray> data;
    std::optional<std::vector<FormPart>> form;
    QByteArray defaultType;
};

// Reads `type` first and then just the key that belongs to it, so a stray `base64` next to a
// "text" body is ignored.
Result<Body> parseBody(const QJsonObject &b) {
    Args a(b);
    const QString type = a.text("type");
    if (!a.ok()) return nested(a, QStringLiteral("body."));
    if (type == QLatin1String("text")) {
        const QString text = a.text("text");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        return Body{text.toUtf8(), std::nullopt, "text/plain;charset=UTF-8"};
    }
    if (type == QLatin1String("json")) {
        // Tests for the key and not for its value, because null is a valid JSON body: `json: null`
        // sends the four characters "null".
        if (!b.contains(QStringLiteral("json")))
            return invalid(QStringLiteral("invalid args: missing required key `body.json`"));
        return Body{toJsonText(b.value(QStringLiteral("json"))).toUtf8(), std::nullopt, "application/json"};
    }
    if (type == QLatin1String("binary")) {
        const QString base64 = a.text("base64");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        auto bytes = strictBase64(base64);
        if (!bytes) return invalid(QStringLiteral("invalid args: `body.base64` is not base64"));
        return Body{std::move(bytes).value(), std::nullopt, "application/octet-stream"};
    }
    if (type == QLatin1String("form")) {
        const QJsonArray fields = a.array("fields");
        if (!a.ok()) return nested(a, QStringLiteral("body."));
        auto form = parseForm(fields);
        if (!form) return form.error();
        return Body{std::nullopt, std::move(form).value(), {}};
    }
    return invalid(
        QStringLiteral("invalid args: `body.type` must be \"text\", \"json\", \"binary\" or \"form\""));
}

// Checks and converts the page's request.
Result<Outgoing> parseRequest(const QJsonObject &o, const HttpScope &scope) {
    Args a(o);
    const QString urlText = a.text("url");
    const QString method = a.text("method");
    const QJsonObject headers = a.object("headers");
    const QString responseType = a.text("responseType");
    // Read past `Args` because the body is optional: absent and null both mean a request without
    // one.
    const QJsonValue body = o.value(QStringLiteral("body"));
    if (!a.ok()) return a.failure();
    if (!body.isUndefined() && !body.isNull() && !body.isObject())
        return invalid(QStringLiteral("invalid args: `body` must be an object"));

    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(urlText, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const auto notAllowed = [](const QString &text) { return fail(QStringLiteral("refused"), text); };
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return notAllowed(QStringLiteral("url not allowed: only http:// and https:// addresses (%1)")
                              .arg(urlText.left(200)));
    if (!scope.admits(url))
        return notAllowed(
            QStringLiteral("url not allowed: %1 is none of the program's services").arg(originOf(url)));
    if (!isToken(method)) return invalid(QStringLiteral("invalid args: `method` must be an HTTP method"));

    Outgoing out;

    if (responseType == QLatin1String("text"))
        out.responseType = ResponseType::Text;
    else if (responseType == QLatin1String("json"))
        out.responseType = ResponseType::Json;
    else if (responseType == QLatin1String("binary"))
        out.responseType = ResponseType::Binary;
    else
        return invalid(
            QStringLiteral("invalid args: `responseType` must be \"text\", \"json\" or \"binary\""));

    QByteArray defaultType;
    if (body.isObject()) {
        auto parsed = parseBody(body.toObject());
        if (!parsed) return parsed.error();
        out.job.data = std::move(parsed->data);
        out.job.form = std::move(parsed->form);
        defaultType = parsed->defaultType;
    }

    bool hasContentType = false;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (!isToken(it.key()))
            return invalid(
                QStringLiteral("invalid args: header name `%1` is not valid").arg(it.key().left(100)));
        // One forbidden header fails the whole request, so the page learns of it instead of having
        // the header silently dropped.
        if (forbiddenRequestHeader(it.key()))
            return invalid(QStringLiteral("invalid args: header `%1` is not allowed").arg(it.key()));
        if (!it.value().isString() || hasLineBreakOrNul(it.value().toString()))
            return invalid(
                QStringLiteral("invalid args: header `%1` must be a one-line string").arg(it.key()));
        if (it.key().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
            if (out.job.form) continue;  // the multipart body sets its own, with the boundary
            hasContentType = true;
        }
        out.job.headers.append({it.key().toLatin1(), it.value().toString().toUtf8()});
    }
    // The page's own type wins: a "json" body sent with a `content-type` of text/plain keeps
    // text/plain and gets no second header.
    if (!hasContentType && !defaultType.isEmpty()) out.job.headers.append({"Content-Type", defaultType});

    out.job.url = url;
    out.job.method = method.toLatin1().toUpper();
    // Both limits come from the scope; the page has no argument to raise them.
    out.job.maxReplyBytes = scope.maxReplyBytes;
    out.job.timeoutMs = scope.transferTimeoutMs;
    return out;
}

// Any single JSON value, not only objects and arrays.
Result<QJsonValue> parseJson(const QByteArray &bytes) {
    QJsonParseError err{};
    // Wrapping in brackets makes a bare value a valid document: `5` is read as `[5]`. The size
    // check then turns away what the brackets would let in, such as `1,2` with two elements or
    // empty input with none.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + bytes + ']', &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return fail(QStringLiteral("not_json"), err.errorString());
    return doc.array().first();
}

// No query or user info in the log: they may carry tokens.
QString forLog(const QUrl &url) { return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo); }

// Replies once on every path. A cancel is not logged here, since the page asked for it; the other
// failures are, with the address cut down by `forLog`.
void answer(HttpOutcome o, const QByteArray &method, ResponseType type, const Reply &reply) {
    switch (o.kind) {
    case HttpOutcome::Cancelled:
        return reply(fail(QStringLiteral("cancelled"), QStringLiteral("request cancelled")));
    case HttpOutcome::Refused:
        log::warn(log::Commands, "http.fetch {} {} given up: {}", method, forLog(o.url), o.error);
        return reply(fail(QStringLiteral("refused"), o.error));
    case HttpOutcome::Failed:
        log::warn(log::Commands, "http.fetch {} {} failed: {}", method, forLog(o.url), o.error);
        return reply(fail(QStringLiteral("failed"), o.error));
    // Any HTTP status gets this far, so a 404 reaches the page as an answer with its `status`.
    case HttpOutcome::Answer: break;
    }

    QJsonObject headers;
    std::map<QString, QString> joined;  // repeated headers joined as one, like fetch()
    for (const auto &[name, value] : o.headers) {
        // Lower-casing lets the page look names up in one spelling and merges repeats that differ
        // in case: `Vary: a` and `vary: b` become `vary` with "a, b".
        const QString key = QString::fromLatin1(name).toLower();
        auto [it, fresh] = joined.try_emplace(key, QString::fromUtf8(value));
        if (!fresh) it->second += QStringLiteral(", ") + QString::fromUtf8(value);
    }
    for (const auto &[name, value] : joined) headers.insert(name, value);

    QJsonValue body;
    switch (type) {
    // Bytes that are not valid UTF-8 turn into replacement characters here; the binary type is the
    // one that keeps them intact.
    case ResponseType::Text: body = QString::fromUtf8(o.body); break;
    case ResponseType::Binary: body = QString::fromLatin1(o.body.toBase64()); break;
    case ResponseType::Json:
        if (o.body.trimmed().isEmpty()) {
            body = QJsonValue::Null;  // e.g. 204 No Content
        } else if (auto parsed = parseJson(o.body)) {
            body = *parsed;
        } else {
            // This also applies to error statuses: an HTML page sent with status 500 to a request
            // for "json" fails as `not_json`, and the status survives in the text alone.
            return reply(fail(QStringLiteral("not_json"),
                              QStringLiteral("response body is not JSON (HTTP status %1)").arg(o.status)));
        }
        break;
    }
    o.body = QByteArray();  // the body holds its own copy: one copy the less while answering
    reply(QJsonValue(QJsonObject{{QStringLiteral("status"), o.status},
                                 {QStringLiteral("headers"), headers},
                                 {QStringLiteral("body"), body}}));
}

}  // namespace

// Compares origins on both sides, so a path in a configured address does not narrow what it
// admits. An address without an origin is turned away first, or it could match a configured entry
// that has none either. An empty list admits nothing.
bool HttpScope::admits(const QUrl &url) const {
    const QString origin = originOf(url);
    if (origin.isEmpty()) return false;
    for (const QString &allowed : origins)
        if (originOf(QUrl(allowed)) == origin) return true;
    return false;
}

// Header names are case-insensitive, hence the lower-casing. The last two tests are prefixes and
// refuse whole families of names.
bool forbiddenRequestHeader(const QString &name) {
    const QString n = name.toLower();
    return n == QLatin1String("host") || n == QLatin1String("origin") || n == QLatin1String("cookie") ||
           n == QLatin1String("referer") || n.startsWith(QLatin1String("proxy-")) ||
           n.startsWith(QLatin1String("sec-"));
}

void addHttp(CommandTable &table, QObject &owner, HttpScope scope) {
    // Owned jointly by the three handlers and by each transfer's completion, so it lasts as long
    // as any of them may still use it.
    auto transfers = std::make_shared<Transfers>();
    // The transport's thread ends with `owner` (or with the table, whichever goes first).
    auto transport = std::make_shared<std::unique_ptr<HttpTransport>>(std::make_unique<HttpTransport>());
    // Must be held for every use of the inner pointer, so the transport cannot be destroyed
    // between the null test and the call.
    auto guard = std::make_shared<std::mutex>();
    QObject::connect(&owner, &QObject::destroyed, [transport, guard] {
        std::lock_guard lock(*guard);
        transport->reset();
    });

    table.add(commands::HttpFetch, [transport, guard, transfers, scope](const QJsonObject &args,
                                                                        const CallContext &ctx, Reply reply) {
        // A bad `progressId` is answered before anything else about the request.
        const auto named = progressIdOf(args);
        if (!named) return reply(named.error());
        const std::optional<QString> &progressId = *named;
        auto request = parseRequest(args, scope);
        if (!request) return reply(request.error());
        Outgoing out = std::move(request).value();
        // Stays empty without a `progressId`; the completion then skips the table.
        const QString key = progressId ? transferKey(ctx, *progressId) : QString();
        if (progressId) {
            std::lock_guard lock(transfers->mutex);
            // The test and the insertion share one lock, so two requests cannot both claim a key.
            // An id is free again once its transfer has ended, and another window may use the same
            // id meanwhile.
            if (transfers->named.count(key))
                return reply(fail(QStringLiteral("in_use"),
                                  QStringLiteral("progressId %1 is already in use").arg(*progressId)));
            // Entered before the job is submitted, so even a transfer that ends at once finds its
            // entry to remove.
            transfers->named.emplace(key, out.job.state);
        }
        // Each redirect is checked against the scope before it is followed.
        out.job.admitRedirect = [scope](const QUrl &to) -> Result<void> {
            if (scope.admits(to)) return {};
            return fail(QStringLiteral("refused"),
                        QStringLiteral("redirect to %1 not allowed: none of the program's services")
                            .arg(originOf(to).isEmpty() ? to.scheme() : originOf(to)));
        };
        // Copied now because the job is moved into `submit` below, while the completion still
        // needs the state.
        const auto state = out.job.state;
        // On the transport's thread; the reply makes the one hop to the page.
        auto done = [method = out.job.method, type = out.responseType, reply, transfers, key,
                     state](HttpOutcome o) {
            if (!key.isEmpty()) {
                // A cancel that found the transfer still named wins, even over
                // an answer that came in the meantime.
                std::lock_guard lock(transfers->mutex);
                const auto it = transfers->named.find(key);
                // Comparing the state makes sure a transfer removes its own entry and not another
                // one under the same key.
                if (it != transfers->named.end() && it->second == state) transfers->named.erase(it);
                if (state->cancelled) o.kind = HttpOutcome::Cancelled;
            }
            // Called after the table's lock is released, so converting a large body does not hold
            // up progress and abort commands.
            answer(std::move(o), method, type, reply);
        };
        std::lock_guard lock(*guard);
        // With the transport gone, the completion is run directly: it removes the entry made above
        // and the page still gets its reply, as cancelled.
        if (!*transport) {
            HttpOutcome ended;
            ended.kind = HttpOutcome::Cancelled;
            return done(std::move(ended));
        }
        (*transport)->submit(std::move(out.job), std::move(done));
    });

    // How far the upload of a named transfer got: {sent, total} in bytes
    // (total -1 while unknown), or null when no such transfer is in flight.
    table.add(commands::HttpProgress,
              [transfers](const QJsonObject &args, const CallContext &ctx, Reply reply) {
                  Args a(args);
                  const QString id = a.text("progressId");
                  if (!a.ok()) return reply(a.failure());
                  std::unique_lock lock(transfers->mutex);
                  const auto it = transfers->named.find(transferKey(ctx, id));
                  if (it == transfers->named.end()) return reply(done());
                  // JSON numbers are doubles, which hold byte counts exactly up to 2^53. The
                  // values are copied under the lock because the entry may go as soon as it is
                  // released.
                  const QJsonObject progress{{QStringLiteral("sent"), double(it->second->sent)},
                                             {QStringLiteral("total"), double(it->second->total)}};
                  lock.unlock();
                  reply(QJsonValue(progress));
              });

    // Cancels a named transfer; its `http.fetch` fails with "request cancelled".
    // Answers whether a transfer was in flight.
    table.add(commands::HttpAbort,
              [transport, guard, transfers](const QJsonObject &args, const CallContext &ctx, Reply reply) {
                  Args a(args);
                  const QString id = a.text("progressId");
                  if (!a.ok()) return reply(a.failure());
                  {
                      // This lock must be released before `guard` is taken below. The fetch
                      // handler may take the table's lock while holding `guard`, so nesting them
                      // the other way round here could deadlock.
                      std::lock_guard lock(transfers->mutex);
                      const auto it = transfers->named.find(transferKey(ctx, id));
                      if (it == transfers->named.end()) return reply(QJsonValue(false));
                      // Sets the flag and leaves the entry in place; the transfer's own completion
                      // removes it. Until then the id counts as in use.
                      it->second->cancelled = true;
                  }
                  log::info(log::Commands, "http.fetch {} cancelled by the page", id.toStdString());
                  {
                      std::lock_guard lock(*guard);
                      // Comes after the flag is set, so the transport finds it when it wakes.
                      // Without a transport there is nothing to wake, and the answer is still
                      // true.
                      if (*transport) (*transport)->wake();
                  }
                  reply(QJsonValue(true));
              });
}

}  // namespace lumora
