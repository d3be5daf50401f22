#include "account/AccountFlows.h"

#include "account/HttpClient.h"
#include "account/Keychain.h"
#include "logging/Log.h"
#include "store/Store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

namespace lumora {

AccountFlows::AccountFlows(std::shared_ptr<Store> store, QueueSender link, Keychain &keychain,
                           QString accountBase, EmitEvent emit)
    : store_(std::move(store)), link_(std::move(link)), keychain_(keychain),
      accountBase_(std::move(accountBase)), emit_(std::move(emit)) {}

void AccountFlows::report(const char *status, const char *failure) {
    if (!link_.send(QString::fromLatin1(status))) log::warn(log::Base, "{}", failure);
}

void AccountFlows::emitLogout() {
    if (!emit_(QStringLiteral("logout"),
               QJsonObject{{QStringLiteral("message"), QStringLiteral("You are logged out")}}))
        log::warn(log::Base, "failed to emit event");
}

void AccountFlows::tokenCheck(const QString &token) {
    // Percent-encoded, so a token cannot add parameters of its own.
    const QString url = accountBase_ + QStringLiteral("/accounts/quick_verify_token?token=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(token));
    const HttpResult r = httpRequest("GET", url);
    if (!r.reached) {
        log::print("Failed to verify token");
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (!store_->remove(QStringLiteral("token"))) log::warn(log::Base, "failed to remove token");
        log::print("Failed to resolve json");
        report("40", "failed to send signal");
        emitLogout();
        return;
    }
    const QJsonValue result =
        doc.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull()) {
        log::warn(log::Base, "failed to get json data");
        return;
    }
    // The service answers "True"/"False"; a JSON boolean means the same.
    const QString text = result.isBool()
                             ? (result.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : result.toVariant().toString();
    if (text.toLower() == QLatin1String("false")) {
        if (!store_->remove(QStringLiteral("token"))) log::warn(log::Base, "failed to remove token");
        report("40", "failed to send signal");
    } else {
        report("41", "failed to send signal");
    }
}

void AccountFlows::storedCredentialSignIn(const QString &account) {
    report("40", "failed to send signal");
    const auto password = keychain_.read(account);
    if (!password) return;

    const QJsonObject body{{QStringLiteral("email_or_phone"), account},
                           {QStringLiteral("password"), *password}};
    const HttpResult r =
        httpRequest("POST", accountBase_ + QStringLiteral("/accounts/native_login?version=v2"),
                    QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json");
    if (!r.reached) {
        log::print(QStringLiteral("Failed to sign in: ") + r.error);
        return;
    }
    if (r.status == 429) log::print("Too many requests");
    if (r.status != 200) log::print("Wrong password");

    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        log::print(
            QStringLiteral("Failed to parse the sign-in reply: ") +
            (err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not an object")));
        return;
    }
    // The service answers with its envelope, the token under data.token; a
    // flat {"token": ...} is accepted too.
    const QJsonObject o = doc.object();
    QJsonValue token = o.value(QStringLiteral("data")).toObject().value(QStringLiteral("token"));
    if (!token.isString()) token = o.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty()) return;
    if (!store_->insert(QStringLiteral("token"), token.toString())) log::error(log::Base, "failed to insert");
}

void AccountFlows::loginStatus() {
    const Store::Read token = store_->get(QStringLiteral("token"));
    if (token.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get token from store error");
        return;
    }
    if (token.status == Store::Status::Ok) {
        const auto text = utf8Text(token.value);
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return;
        }
        tokenCheck(*text);
        return;
    }
    const Store::Read account = store_->get(QStringLiteral("email_or_phone"));
    if (account.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get email_or_phone from store");
        return;
    }
    if (account.status == Store::Status::Ok) {
        log::info(log::Base, "Token is None; got email_or_phone instead.'");
        const auto text = utf8Text(account.value);
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return;
        }
        storedCredentialSignIn(*text);
        return;
    }
    log::info(log::Base, "token and email_or_phone are None");
    report("40", "Signal sent error");
    emitLogout();
}

}  // namespace lumora
