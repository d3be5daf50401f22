#include "account/AccountFlows.h"

#include "logging/Log.h"
#include "net/HttpTransport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

#include <optional>

namespace lumora {

namespace {

// The service's replies are a few hundred bytes; anything near this is not one.
constexpr qint64 MaxReplyBytes = qint64(4) * 1024 * 1024;
// A request that moves no data this long is given up.
constexpr int TimeoutMs = 15000;

// The address of a request as the errors name it: no query (a token may
// ride in it) and no user info.
QString addressOf(const QUrl &url) { return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo); }

// A JSON body goes with its Content-Type; nothing else is added to the request.
HttpJob jobFor(const QByteArray &method, const QString &url, const std::optional<QByteArray> &json) {
    HttpJob job;
    job.url = QUrl(url);
    job.method = method;
    if (json) {
        job.data = *json;
        job.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    }
    job.maxReplyBytes = MaxReplyBytes;
    job.timeoutMs = TimeoutMs;
    job.admitRedirect = noDowngrade(job.url);
    return job;
}

// A member that may come as text or as a number ("accountId": 1001).
QString textOf(const QJsonValue &v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toInteger());
    return {};
}

}  // namespace

AccountFlows::AccountFlows(QString accountBase)
    : accountBase_(std::move(accountBase)), transport_(HttpTransport::shared()) {}

Result<AccountFlows::Reply> AccountFlows::request(HttpJob job, std::stop_token stop) const {
    const QString address = addressOf(job.url);
    HttpOutcome o = transport_->await(std::move(job), std::move(stop));
    switch (o.kind) {
    case HttpOutcome::Answer: return Reply{o.status, std::move(o.body)};
    case HttpOutcome::Cancelled: return fail(Unreached, address + QStringLiteral(": request cancelled"));
    case HttpOutcome::Refused:
    case HttpOutcome::Failed: break;
    }
    return fail(Unreached, address + QStringLiteral(": ") + o.error);
}

Result<TokenVerdict> AccountFlows::checkToken(const QString &token, std::stop_token stop) const {
    // Percent-encoded, so a token cannot add parameters of its own.
    const QString url = accountBase_ + QStringLiteral("/accounts/quick_verify_token?token=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(token));
    const Result<Reply> reply = request(jobFor("GET", url, std::nullopt), std::move(stop));
    if (!reply) {
        log::print("Failed to verify token");
        // Not the error's text: the network layer's names the address, token and all.
        return fail(NoAnswer, QStringLiteral("the token check failed or timed out"));
    }
    const Reply &r = reply.value();
    // A gateway between us and the service (502, 503, 504) speaks for nobody:
    // what it says is no verdict on the token.
    if (r.status >= 500)
        return fail(NoAnswer, QStringLiteral("the token check was answered with status %1").arg(r.status));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        log::print("Failed to resolve json");
        return fail(NoAnswer,
                    QStringLiteral("the token check's reply is not JSON (status %1)").arg(r.status));
    }
    const QJsonValue result =
        doc.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull()) {
        log::warn(log::Base, "failed to get json data");
        return fail(NoAnswer, QStringLiteral("the token check's reply has no data.result"));
    }
    // The service answers "True"/"False"; a JSON boolean means the same.
    const QString text = result.isBool()
                             ? (result.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : result.toVariant().toString();
    return text.toLower() == QLatin1String("false") ? TokenVerdict::Refused : TokenVerdict::Valid;
}

Result<GrantedSignIn> AccountFlows::signIn(const QString &account, const QString &password,
                                           std::stop_token stop) const {
    const QJsonObject body{{QStringLiteral("email_or_phone"), account},
                           {QStringLiteral("password"), password}};
    const Result<Reply> reply =
        request(jobFor("POST", accountBase_ + QStringLiteral("/accounts/native_login?version=v2"),
                       QJsonDocument(body).toJson(QJsonDocument::Compact)),
                std::move(stop));
    if (!reply) {
        log::print(QStringLiteral("Failed to sign in: ") + reply.error().text);
        return fail(NoAnswer, reply.error().text);
    }
    const Reply &r = reply.value();
    if (r.status == 429) log::print("Too many requests");
    if (r.status != 200) log::print("Wrong password");

    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString why =
            err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object");
        log::print(QStringLiteral("Failed to parse the sign-in reply: ") + why);
        return fail(Unreadable, why);
    }
    // The service answers with its envelope, the sign-in under data; a flat
    // {"token": ..., "accountId": ...} is accepted too.
    const QJsonObject o = doc.object();
    const QJsonObject data = o.value(QStringLiteral("data")).toObject();
    const QJsonObject &from = data.value(QStringLiteral("token")).isString() ? data : o;
    GrantedSignIn granted{textOf(from.value(QStringLiteral("token"))),
                          textOf(from.value(QStringLiteral("accountId")))};
    if (granted.token.isEmpty()) return fail(NoToken, QStringLiteral("the sign-in reply holds no token"));
    return granted;
}

}  // namespace lumora
