/*
 * Keeps the stored token, account name and account id in line with what the page, the user and the
 * account service say, and reports changes of login status. A login-status question leads to a
 * token check if a token is stored, or else to a sign-in with the saved credential. Neither holds
 * order_ while it waits for the service. Instead each remembers generation_ beforehand, takes
 * order_ again afterwards and drops its answer if a sign-in or sign-out has moved the number on.
 * The helpers that compare the generation or store a sign-in rely on their caller holding order_.
 */
#include "account/AccountSession.h"

#include "account/Keychain.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QDate>

#include <climits>

namespace lumora {

AccountSession::AccountSession(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                               SessionReports reports)
    : store_(std::move(store)), keychain_(keychain), flows_(std::move(accountBase)),
      reports_(std::move(reports)) {}

// ---- signing in and out -----------------------------------------------------------

void AccountSession::loginStatus(std::stop_token stop) {
    // A unique_lock, because it must be released by hand before the calls below that wait for the
    // service and take order_ themselves.
    std::unique_lock lock(order_);
    const auto token = store_->read(keys::Token);
    if (!token) {
        log::warn(log::Base, "failed to get token from store error");
        return;
    }
    // A read can fail, find nothing or find a value. Only finding nothing leads on to the saved
    // account; a failed read has already returned, so trouble with the store is not taken for
    // being signed out.
    if (token.value()) {
        const auto text = textOf(*token.value());
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return;
        }
        // Taken under the same lock as the token, so the two belong together. A sign-in or
        // sign-out after the unlock then shows as a different number.
        const Generation since = generation_;
        lock.unlock();
        checkToken(*text, since, std::move(stop));
        return;
    }
    const auto account = store_->read(keys::EmailOrPhone);
    if (!account) {
        log::warn(log::Base, "failed to get email_or_phone from store");
        return;
    }
    if (account.value()) {
        log::info(log::Base, "Token is None; got email_or_phone instead.'");
        const auto text = textOf(*account.value());
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return;
        }
        lock.unlock();
        signInFromSaved(*text, std::move(stop));
        return;
    }
    log::info(log::Base, "token and email_or_phone are None");
    reportSignedOut("Signal sent error");
    emitLogout();
}

// Gives the token as it stands after a check with the service. An empty string is a success and
// means nobody is signed in; an error means the store could not be read or the value is not text.
Result<QString> AccountSession::readToken(std::stop_token stop) {
    QString token;
    Generation since = 0;
    {
        std::lock_guard lock(order_);
        const auto r = store_->read(keys::Token);
        if (!r) {
            log::warn(log::Base, "failed to get store");
            return fail(QStringLiteral("io"), QStringLiteral("failed to get store"));
        }
        if (!r.value()) {
            log::print(QStringLiteral("Failed to get token from store"));
            reportSignedOut("failed to send signal");
            emitLogout();
            return QString();
        }
        const auto text = textOf(*r.value());
        if (!text) {
            log::warn(log::Base, "Value can't be converted to str");
            return fail(QStringLiteral("not-text"), QStringLiteral("stored value is not text"));
        }
        token = text.value();
        since = generation_;
    }
    log::print(QStringLiteral("Get token from store: "));
    // The outcome comes back through the store, not as a return value. With no answer from the
    // service the token stays, and the page still gets it.
    checkToken(token, since, std::move(stop));

    // The page is told what holds now: not a token the check has just seen
    // refused and removed, and a newer sign-in's token rather than the old one.
    std::lock_guard lock(order_);
    const auto after = store_->read(keys::Token);
    if (!after) {
        log::warn(log::Base, "failed to get store");
        return fail(QStringLiteral("io"), QStringLiteral("failed to get store"));
    }
    // Nothing is reported here: whichever step removed the token during the check has its own
    // reports to make.
    if (!after.value()) return QString();
    auto text = textOf(*after.value());
    if (!text) {
        log::warn(log::Base, "Value can't be converted to str");
        return fail(QStringLiteral("not-text"), QStringLiteral("stored value is not text"));
    }
    return text;
}

// Moving the generation on first makes a check or saved sign-in still in flight outdated. The
// result tells only whether the new sign-in was stored; trouble in forgetting the old credential
// is just logged.
Result<void> AccountSession::completeSignIn(const PageSignIn &signIn) {
    std::lock_guard lock(order_);
    ++generation_;
    forgetSavedUnless(signIn.account);
    return storeSignIn(signIn.token, signIn.accountId);
}

// No failure ends this early: each is logged and the next step still runs. A token check begun at
// generation 4 finds 5 after this, so its late answer cannot report the user as signed in again.
void AccountSession::signOut() {
    std::lock_guard lock(order_);
    ++generation_;
    // The saved credential first: with it gone, no login-status question can
    // sign the user back in, whatever happens after.
    const auto account = store_->read(keys::EmailOrPhone);
    if (!account) {
        log::warn(log::Base, "failed to get email_or_phone from store");
    } else if (!account.value()) {
        log::info(log::Base, "Failed to get email_or_phone from store");
    } else if (const auto name = textOf(*account.value())) {
        if (!keychain_.remove(*name)) log::warn(log::Base, "failed to delete password");
    } else {
        log::warn(log::Base, "Value can't be converted to str");
    }
    // Even when the keychain entry stays, the host only ever signs in with the
    // account named here, so removing the name is what makes sign-out stick.
    if (!store_->erase(keys::Token)) log::warn(log::Base, "failed to remove token");
    if (!store_->erase(keys::EmailOrPhone)) log::warn(log::Base, "failed to remove email_or_phone");
    // Sent after the removals, while order_ is still held, so no answer from a check can slip its
    // own report in between.
    if (reports_.loginStatus(false))
        log::info(log::Base, "Logout signal sent success!");
    else
        log::warn(log::Base, "signal sent fail");
    emitLogout();
}

// ---- the saved credential -----------------------------------------------------------

Result<void> AccountSession::savePassword(const QString &account, const QString &password) {
    // The password goes in before the name, so a failed keychain write leaves the stored name as
    // it was. The generation stays put: saving a password does not outdate a request in flight.
    std::lock_guard lock(order_);
    if (!keychain_.write(account, password)) {
        log::warn(log::Base, "failed to set password");
        return fail(QStringLiteral("keychain"), QStringLiteral("failed to set password"));
    }
    if (!store_->write(keys::EmailOrPhone, account)) {
        log::warn(log::Base, "failed to insert store");
        return fail(QStringLiteral("io"), QStringLiteral("failed to insert store"));
    }
    return {};
}

Result<QString> AccountSession::savedPassword(const QString &account) { return keychain_.read(account); }

// Only the keychain entry goes; the name in the store stays, unlike in signOut.
Result<void> AccountSession::forgetPassword(const QString &account) {
    Result<void> removed = keychain_.remove(account);
    if (!removed) log::warn(log::Base, "failed to delete password");
    return removed;
}

// ---- download counter -----------------------------------------------------------

void AccountSession::countDownload(bool completed) {
    // Counter and date are kept under keys made from the account id, so without a readable id
    // there is nothing to count against.
    const auto id = store_->read(keys::AccountId);
    if (!id) {
        log::warn(log::Base, "failed to get accountId from store");
        return;
    }
    if (!id.value()) {
        log::warn(log::Base, "Account id is empty");
        return;
    }
    const auto account = textOf(*id.value());
    if (!account) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    const QString countKey = keys::downloadCount(*account);
    const QString dateKey = keys::firstDownloadDate(*account);
    log::print(QStringLiteral("count_account is ") + countKey);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    log::print(QStringLiteral("Today is ") + today);
    // A download that did not complete gets no further than the log lines above.
    if (!completed) return;

    const auto count = store_->read(countKey);
    if (!count) {
        log::warn(log::Base, "failed to get account related count from store");
        return;
    }
    // The counter is started at "0" by storeSignIn; a missing one is not created here.
    if (!count.value()) {
        log::warn(log::Base, "Downloaded count is empty");
        return;
    }
    const auto text = textOf(*count.value());
    if (!text) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    bool ok = false;
    const qlonglong n = text->toLongLong(&ok);
    // A 32-bit signed decimal, nothing around it; the next count must fit as well.
    if (!ok || n < INT_MIN || n >= INT_MAX || text->trimmed() != *text) {
        log::warn(log::Base, "Value can't be converted to integer-32");
        return;
    }
    const qlonglong next = n + 1;
    if (!store_->write(countKey, QString::number(next))) {
        log::warn(log::Base, "failed to insert store");
        return;
    }
    // The date is written only as the count goes from 0 to 1, and later downloads leave it alone.
    // The count is already stored by then, so a failed date write does not undo it.
    if (next == 1) {
        if (!store_->write(dateKey, today)) log::warn(log::Base, "failed to insert store");
        log::info(log::Base, "First download of today, set count to 1");
    } else {
        log::info(log::Base, "Set count to {}", next);
    }
}

// ---- answers and reports ------------------------------------------------------------

void AccountSession::checkToken(const QString &token, Generation since, std::stop_token stop) {
    // Runs without order_, as it can take until the request times out; a sign-out meanwhile goes
    // ahead.
    const Result<TokenVerdict> verdict = flows_.checkToken(token, std::move(stop));
    if (!verdict) {
        // As with a timeout: the token stays, and the next check decides.
        log::info(log::Base, "The token check got no answer ({}); the token stays", verdict.error().text);
        return;
    }
    std::lock_guard lock(order_);
    // Comes before either verdict is used, so an outdated "valid" is dropped just like an outdated
    // "refused".
    if (!current(since, "token check")) return;
    if (verdict.value() == TokenVerdict::Valid) {
        if (!reports_.loginStatus(true)) log::warn(log::Base, "failed to send signal");
        return;
    }
    // Only the token that was refused goes; one written since by anything
    // but a sign-in here is not this answer's to remove.
    const auto now = store_->read(keys::Token);
    // A failed read or a token already gone ends here too, with no signed-out report.
    if (!now || now.value() != token.toUtf8()) {
        log::info(log::Base, "A refused token was no longer stored; nothing removed");
        return;
    }
    if (!store_->erase(keys::Token)) log::warn(log::Base, "failed to remove token");
    reportSignedOut("failed to send signal");
}

// Raises the generation at the start, not just on success. If two calls overlap, the first holds 5
// and the second 6, so only the second may store its answer.
void AccountSession::signInFromSaved(const QString &account, std::stop_token stop) {
    Generation since = 0;
    {
        std::lock_guard lock(order_);
        since = ++generation_;
        // Goes out before the keychain is read, so the signed-out status has been reported however
        // the steps below end.
        reportSignedOut("failed to send signal");
    }
    const Result<QString> password = keychain_.read(account);
    if (!password) return;
    const Result<GrantedSignIn> granted = flows_.signIn(account, password.value(), std::move(stop));
    if (!granted) return;  // the flow has said why
    std::lock_guard lock(order_);
    if (!current(since, "sign-in with the saved password")) return;
    // Not completeSignIn: the account is the saved one, so there is no other credential to forget,
    // and this sign-in already has its own generation.
    if (const Result<void> stored = storeSignIn(granted.value().token, granted.value().accountId); !stored)
        log::warn(log::Base, "{}", stored.error().text);
}

// The caller must hold order_ until it has acted on the answer, or the generation could move
// between the two.
bool AccountSession::current(Generation since, const char *what) const {
    if (since == generation_) return true;
    log::info(log::Base, "A {} ended after a newer sign-in or sign-out; its answer changes nothing", what);
    return false;
}

// The credential survives only if the new account's name is exactly the saved one, case included.
// An empty name never matches, so a sign-in that names no account drops it.
void AccountSession::forgetSavedUnless(const QString &account) {
    const auto saved = store_->read(keys::EmailOrPhone);
    if (!saved) {
        log::warn(log::Base, "failed to get email_or_phone from store");
        return;
    }
    if (!saved.value()) return;
    const auto name = textOf(*saved.value());
    if (name && !account.isEmpty() && *name == account) return;
    // A name that is not text cannot address a keychain entry, so then only the stored name is
    // removed.
    if (!name)
        log::warn(log::Base, "Value can't be converted to str");
    else if (!keychain_.remove(*name))
        log::warn(log::Base, "failed to delete password");
    if (!store_->erase(keys::EmailOrPhone)) log::warn(log::Base, "failed to remove email_or_phone");
    log::info(log::Base, "Another account signed in: the saved password of the one before is forgotten");
}

// Writes the token, then the account id, then the counter, and stops at the first failure. Earlier
// writes are not rolled back, so an error can still leave the new token stored.
Result<void> AccountSession::storeSignIn(const QString &token, const QString &accountId) {
    if (!store_->write(keys::Token, token)) {
        log::error(log::Base, "failed to insert");
        return fail(QStringLiteral("io"), QStringLiteral("failed to store the token"));
    }
    // A reply that names no account leaves the stored one: the saved
    // credential is always the last signed-in account's.
    if (accountId.isEmpty()) return {};
    if (!store_->write(keys::AccountId, accountId)) {
        log::error(log::Base, "failed to insert");
        return fail(QStringLiteral("io"), QStringLiteral("failed to store the account"));
    }
    const QString counter = keys::downloadCount(accountId);
    const auto count = store_->read(counter);
    if (!count) {
        log::warn(log::Base, "failed to get account related count from store");
        return fail(QStringLiteral("io"), QStringLiteral("failed to read the download counter"));
    }
    // Started only when missing: an account that signs in again with a count of 7 keeps it.
    if (!count.value() && !store_->write(counter, QStringLiteral("0"))) {
        log::warn(log::Base, "failed to insert store");
        return fail(QStringLiteral("io"), QStringLiteral("failed to start the download counter"));
    }
    return {};
}

// A report that could not be delivered is only logged, with the caller's wording; the store
// changes around it stand.
void AccountSession::reportSignedOut(const char *failure) {
    if (!reports_.loginStatus(false)) log::warn(log::Base, "{}", failure);
}

void AccountSession::emitLogout() {
    if (!reports_.logout()) log::warn(log::Base, "failed to emit event");
}

}  // namespace lumora
