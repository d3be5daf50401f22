/*
 * Ties the store, the keychain and the service exchanges together and reports the resulting
 * sign-in state through two callbacks. Login-status questions and token reads go through the
 * account flows, whose outcome is then translated into a signed-in or signed-out report, with a
 * logout event for some outcomes. Sign-in completion, sign-out and the download counter work on
 * the store directly. They share its keys: completing a sign-in writes the account id and counter
 * that counting a download later relies on, and sign-out removes the name that a saved-credential
 * sign-in starts from.
 */
#include "account/AccountSession.h"

#include "account/Keychain.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QDate>

#include <climits>

namespace lumora {

// The store is copied rather than moved because the session and its flows both hold it. The stop
// token goes to the flows alone, where the service requests are made.
AccountSession::AccountSession(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                               SessionReports reports, std::stop_token stop)
    : store_(store), keychain_(keychain), flows_(store, keychain, std::move(accountBase), std::move(stop)),
      reports_(std::move(reports)) {}

// ---- signing in and out -----------------------------------------------------------

void AccountSession::loginStatus() {
    // SavedAccount is handled here and not in tell(), since the sign-in needs the account name
    // that comes with the status.
    const LoginStatus status = flows_.loginStatus();
    if (status.outcome == AccountOutcome::SavedAccount)
        signInFromSaved(status.account);
    else
        tell(status.outcome,
             status.outcome == AccountOutcome::NoCredentials ? "Signal sent error" : "failed to send signal");
}

// With no token stored the read still succeeds, with an empty value; ok is false just for a store
// error or a value that is not text. What the service says about the token reaches the add-in and
// pages through the reports, not through the returned value.
AccountSession::TokenRead AccountSession::readToken() {
    const Store::Read r = store_->get(keys::Token);
    if (r.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get store");
        return {false, {}, QStringLiteral("failed to get store")};
    }
    if (r.status == Store::Status::Absent) {
        log::print(QStringLiteral("Failed to get token from store"));
        reportSignedOut("failed to send signal");
        emitLogout();
        return {true, {}, {}};
    }
    const auto token = utf8Text(r.value);
    if (!token) {
        log::warn(log::Base, "Value can't be converted to str");
        return {false, {}, QStringLiteral("stored value is not text")};
    }
    log::print(QStringLiteral("Get token from store: "));
    checkToken(*token);
    return {true, *token, {}};
}

// Writes in the order token, account, counter and stops at the first failure, leaving earlier
// writes in place. An empty optional means success.
std::optional<QString> AccountSession::completeSignIn(const QString &token, const QString &accountId) {
    if (!store_->insert(keys::Token, token)) {
        log::error(log::Base, "failed to insert");
        return QStringLiteral("failed to store the token");
    }
    if (!store_->insert(keys::AccountId, accountId)) {
        log::error(log::Base, "failed to insert");
        return QStringLiteral("failed to store the account");
    }
    const QString counter = keys::downloadCount(accountId);
    const Store::Read count = store_->get(counter);
    if (count.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get account related count from store");
        return QStringLiteral("failed to read the download counter");
    }
    // Created only when absent, so signing in again keeps a count of, say, 7. countDownload() does
    // not create a missing counter itself and relies on this one.
    if (count.status == Store::Status::Absent && !store_->insert(counter, QStringLiteral("0"))) {
        log::warn(log::Base, "failed to insert store");
        return QStringLiteral("failed to start the download counter");
    }
    return std::nullopt;
}

void AccountSession::signOut() {
    // The saved credential first: with it gone, no login-status question can
    // sign the user back in, whatever happens after.
    const Store::Read account = store_->get(keys::EmailOrPhone);
    // Each failure in this step is just logged, so the token and the account name are still
    // removed below.
    if (account.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get email_or_phone from store");
    } else if (account.status == Store::Status::Absent) {
        log::info(log::Base, "Failed to get email_or_phone from store");
    } else if (const auto name = utf8Text(account.value)) {
        if (!keychain_.remove(*name)) log::warn(log::Base, "failed to delete password");
    } else {
        log::warn(log::Base, "Value can't be converted to str");
    }
    // Even when the keychain entry stays, the host only ever signs in with the
    // account named here, so removing the name is what makes sign-out stick.
    if (!store_->remove(keys::Token)) log::warn(log::Base, "failed to remove token");
    if (!store_->remove(keys::EmailOrPhone)) log::warn(log::Base, "failed to remove email_or_phone");
    // Reported after the removals, so that a login-status question asked in response does not find
    // the old credentials still in place.
    if (reports_.loginStatus(false))
        log::info(log::Base, "Logout signal sent success!");
    else
        log::warn(log::Base, "signal sent fail");
    emitLogout();
}

// ---- the saved credential -----------------------------------------------------------

bool AccountSession::savePassword(const QString &account, const QString &password) {
    // The password goes first, so the store never names an account whose password failed to save.
    // If the name then fails to store, the keychain entry stays behind, but login status goes by
    // the stored name.
    if (!keychain_.write(account, password)) {
        log::warn(log::Base, "failed to set password");
        return false;
    }
    if (!store_->insert(keys::EmailOrPhone, account)) {
        log::warn(log::Base, "failed to insert store");
        return false;
    }
    return true;
}

std::optional<QString> AccountSession::savedPassword(const QString &account) {
    return keychain_.read(account);
}

// Leaves the account name in the store. A later login-status question may still pick that account,
// report signed out, find no password and stop there.
bool AccountSession::forgetPassword(const QString &account) {
    if (keychain_.remove(account)) return true;
    log::warn(log::Base, "failed to delete password");
    return false;
}

// ---- download counter -----------------------------------------------------------

void AccountSession::countDownload(bool completed) {
    const Store::Read id = store_->get(keys::AccountId);
    if (id.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get accountId from store");
        return;
    }
    if (id.status == Store::Status::Absent) {
        log::warn(log::Base, "Account id is empty");
        return;
    }
    const auto account = utf8Text(id.value);
    if (!account) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    const QString countKey = keys::downloadCount(*account);
    const QString dateKey = keys::firstDownloadDate(*account);
    log::print(QStringLiteral("count_account is ") + countKey);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    log::print(QStringLiteral("Today is ") + today);
    // An unfinished download gets the same account lookup and log lines but changes nothing.
    if (!completed) return;

    const Store::Read count = store_->get(countKey);
    if (count.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get account related count from store");
        return;
    }
    if (count.status == Store::Status::Absent) {
        log::warn(log::Base, "Downloaded count is empty");
        return;
    }
    const auto text = utf8Text(count.value);
    if (!text) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    bool ok = false;
    // toLongLong() accepts surrounding whitespace, hence the trimmed comparison below. "41"
    // becomes 42, " 41" is refused, and so is "2147483647", whose successor would not fit in 32
    // bits.
    const qlonglong n = text->toLongLong(&ok);
    // A 32-bit signed decimal, nothing around it; the next count must fit as well.
    if (!ok || n < INT_MIN || n >= INT_MAX || text->trimmed() != *text) {
        log::warn(log::Base, "Value can't be converted to integer-32");
        return;
    }
    const qlonglong next = n + 1;
    if (!store_->insert(countKey, QString::number(next))) {
        log::warn(log::Base, "failed to insert store");
        return;
    }
    // Reached from a stored count of 0, so the date marks the account's first counted download and
    // later ones leave it alone. A failed date write does not undo the count.
    if (next == 1) {
        if (!store_->insert(dateKey, today)) log::warn(log::Base, "failed to insert store");
        log::info(log::Base, "First download of today, set count to 1");
    } else {
        log::info(log::Base, "Set count to {}", next);
    }
}

// ---- reports ------------------------------------------------------------------

void AccountSession::checkToken(const QString &token) {
    tell(flows_.checkToken(token), "failed to send signal");
}

void AccountSession::signInFromSaved(const QString &account) {
    // Sent before the request, which can take up to its 15-second timeout. A successful sign-in is
    // not reported here: the new token is just stored, ready for the next login-status question or
    // token read.
    reportSignedOut("failed to send signal");
    flows_.signInFromSaved(account);
}

void AccountSession::reportSignedOut(const char *failure) {
    if (!reports_.loginStatus(false)) log::warn(log::Base, "{}", failure);
}

void AccountSession::emitLogout() {
    if (!reports_.logout()) log::warn(log::Base, "failed to emit event");
}

// Unknown stays silent, so a dropped connection leaves the last reported state standing. A refused
// token is reported to the add-in alone, while an unreadable reply or missing credentials also
// send the pages a logout. The failure text is for the log.
void AccountSession::tell(AccountOutcome outcome, const char *failure) {
    switch (outcome) {
    case AccountOutcome::Unknown: break;
    case AccountOutcome::TokenValid:
        if (!reports_.loginStatus(true)) log::warn(log::Base, "{}", failure);
        break;
    case AccountOutcome::TokenRefused: reportSignedOut(failure); break;
    case AccountOutcome::TokenUnreadable:
    case AccountOutcome::NoCredentials:
        reportSignedOut(failure);
        emitLogout();
        break;
    case AccountOutcome::SavedAccount: break;  // loginStatus() signs in instead
    }
}

}  // namespace lumora
