#pragma once

#include "account/AccountFlows.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace lumora {

class Keychain;
class Store;

// How the session tells the others what it found. The link provides these
// (the wire texts and the event live there); tests record them.
struct SessionReports {
    // UPDATE_LOGIN_STATUS to the add-in: signed in or out. False when the
    // text could not be queued.
    std::function<bool(bool signedIn)> loginStatus;
    // "logout" to every page. False when it could not be sent.
    std::function<bool()> logout;
};

// Everything about who is signed in, in one place: the page's sign-in
// completion, sign-out, the token check and the login-status answer, the
// saved credential (keychain entry + "email_or_phone") and the per-account
// download counter. The add-in's messages and the page commands only call in
// here. Calls run to their end (service requests included) on the calling
// thread, which must not be the UI thread; the session keeps no state of its
// own, so several may work on one store at once.
class AccountSession {
public:
    // `stop` aborts a service request in flight (shut-down).
    AccountSession(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                   SessionReports reports, std::stop_token stop = {});

    // ---- signing in and out ---------------------------------------------------

    // The add-in's login-status question: checks a stored token, or signs in
    // again from the saved credential, or reports "signed out".
    void loginStatus();

    // What a page reads as "token": the stored one, checked with the service
    // and reported; with none stored, "signed out" is reported and the empty
    // text answered. Nothing when the store could not be read.
    struct TokenRead {
        bool ok = false;
        QString value;
        QString error;
    };
    TokenRead readToken();

    // The end of a page's sign-in: stores the token and the account, and
    // makes sure the account's download counter exists. The page reports the
    // sign-in to the add-in itself. On failure, the text says what was not
    // stored.
    std::optional<QString> completeSignIn(const QString &token, const QString &accountId);

    // Signing out, by the add-in or by the user: the saved credential goes
    // with the token, so nothing signs the user back in until they sign in
    // again; then "signed out" is reported to the add-in and the pages.
    void signOut();

    // ---- the saved credential ---------------------------------------------------

    // Saves the password in the keychain and remembers the account as the
    // one to sign in again with.
    bool savePassword(const QString &account, const QString &password);
    std::optional<QString> savedPassword(const QString &account);
    bool forgetPassword(const QString &account);

    // ---- download counter -------------------------------------------------------

    // A download ended; `completed` counts it for the signed-in account.
    void countDownload(bool completed);

private:
    void checkToken(const QString &token);
    void signInFromSaved(const QString &account);
    void reportSignedOut(const char *failure);
    void emitLogout();
    void tell(AccountOutcome outcome, const char *failure);

    std::shared_ptr<Store> store_;
    Keychain &keychain_;
    AccountFlows flows_;
    SessionReports reports_;
};

}  // namespace lumora
