/*
 * Asks the account service about tokens and saved credentials and turns its replies into outcomes,
 * keeping the stored token in step. A login-status question goes to the store first: a stored
 * token is sent to the service for checking, otherwise a saved account name is handed back so the
 * caller can start the sign-in. That sign-in takes the password from the keychain, posts it and
 * stores the token from the reply. Results leave as return values, store changes and log lines;
 * telling the add-in and the pages is left to the caller.
 */
#include "account/AccountFlows.h"

#include "account/HttpClient.h"
#include "account/Keychain.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QUrl>

namespace lumora {

AccountFlows::AccountFlows(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                           std::stop_token stop)
    : store_(std::move(store)), keychain_(keychain), accountBase_(std::move(accountBase)),
      stop_(std::move(stop)) {}

AccountOutcome AccountFlows::checkToken(const QString &token) {
    // Percent-encoded, so a token cannot add parameters of its own.
    const QString url = accountBase_ + QStringLiteral("/accounts/quick_verify_token?token=") +
                        QString::fromLatin1(QUrl::toPercentEncoding(token));
    const HttpResult r = httpRequest("GET", url, {}, {}, 15000, stop_);
    // No HTTP status came back, through a timeout, a lost network or a stop. The token stays
    // stored, so being offline does not sign the user out.
    if (!r.reached) {
        log::print("Failed to verify token");
        return AccountOutcome::Unknown;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.body, &err);
    // Dropped from the store as with a refusal, but under its own outcome, because the session
    // also sends the pages a logout for this one.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        if (!store_->remove(keys::Token)) log::warn(log::Base, "failed to remove token");
        log::print("Failed to resolve json");
        return AccountOutcome::TokenUnreadable;
    }
    // toObject() on a missing or non-object "data" gives an empty object, so the single
    // undefined-or-null test covers a gap at either level.
    const QJsonValue result =
        doc.object().value(QStringLiteral("data")).toObject().value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull()) {
        log::warn(log::Base, "failed to get json data");
        return AccountOutcome::Unknown;
    }
    // The service answers "True"/"False"; a JSON boolean means the same.
    const QString text = result.isBool()
                             ? (result.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                             : result.toVariant().toString();
    // JSON false and the text "False" both arrive here as "false" and cost the stored token; any
    // other result falls through to TokenValid.
    if (text.toLower() == QLatin1String("false")) {
        if (!store_->remove(keys::Token)) log::warn(log::Base, "failed to remove token");
        return AccountOutcome::TokenRefused;
    }
    return AccountOutcome::TokenValid;
}

void AccountFlows::signInFromSaved(const QString &account) {
    const auto password = keychain_.read(account);
    if (!password) return;

    const QJsonObject body{{QStringLiteral("email_or_phone"), account},
                           {QStringLiteral("password"), *password}};
    const HttpResult r =
        httpRequest("POST", accountBase_ + QStringLiteral("/accounts/native_login?version=v2"),
                    QJsonDocument(body).toJson(QJsonDocument::Compact), "application/json", 15000, stop_);
    if (!r.reached) {
        log::print(QStringLiteral("Failed to sign in: ") + r.error);
        return;
    }
    // The status only picks the log line. The body decides below: an error object without a token
    // leaves the store as it was.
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
    // The enveloped token wins. For {"token": "abc"} the first lookup is undefined, not a string,
    // so the flat one supplies "abc".
    QJsonValue token = o.value(QStringLiteral("data")).toObject().value(QStringLiteral("token"));
    if (!token.isString()) token = o.value(QStringLiteral("token"));
    if (!token.isString() || token.toString().isEmpty()) return;
    if (!store_->insert(keys::Token, token.toString())) log::error(log::Base, "failed to insert");
}

// A stored token takes precedence over a saved account. If the service refuses it, this call ends
// with TokenRefused, and since the check removed the token, the next call can get as far as the
// saved account. An empty return means Unknown.
LoginStatus AccountFlows::loginStatus() {
    const Store::Read token = store_->get(keys::Token);
    if (token.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get token from store error");
        return {};
    }
    if (token.status == Store::Status::Ok) {
        const auto text = utf8Text(token.value);
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return {};
        }
        return {checkToken(*text), {}};
    }
    const Store::Read account = store_->get(keys::EmailOrPhone);
    if (account.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get email_or_phone from store");
        return {};
    }
    if (account.status == Store::Status::Ok) {
        log::info(log::Base, "Token is None; got email_or_phone instead.'");
        const auto text = utf8Text(account.value);
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return {};
        }
        return {AccountOutcome::SavedAccount, *text};
    }
    log::info(log::Base, "token and email_or_phone are None");
    return {AccountOutcome::NoCredentials, {}};
}

}  // namespace lumora
