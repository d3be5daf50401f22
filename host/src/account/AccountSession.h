#pragma once

#include "account/AccountFlows.h"
#include "core/Result.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

// A page's sign-in, as the page hands it over at its end.
struct PageSignIn {
    QString token;
    QString accountId;
    // The account name the user signed in with (e-mail address or phone);
    // empty for a way that has none (WeChat).
    QString account;
};

// Everything about who is signed in, in one place: the page's sign-in
// completion, sign-out, the token check and the login-status answer, the
// saved credential (keychain entry + "email_or_phone") and the per-account
// download counter. The add-in's messages and the page commands only call in
// here: one session per program, shared by the link handler and the
// commands, which call it from several worker threads at once (never the UI
// thread; calls wait for the service).
//
// One ordering: every sign-in and sign-out starts a new generation. A service
// answer is applied only while the generation its request started in is
// still the current one, so a token check or a saved-credential sign-in that
// ends after a newer sign-in or sign-out changes nothing. Requests run
// outside the session's lock; reading the state and applying an answer (store,
// keychain, reports) run under it.
class AccountSession {
public:
    AccountSession(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                   SessionReports reports);

    // ---- signing in and out ---------------------------------------------------

    // The add-in's login-status question: checks a stored token, or signs in
    // again from the saved credential, or reports "signed out". `stop` aborts
    // the service request (shut-down).
    void loginStatus(std::stop_token stop = {});

    // What a page reads as "token": a stored token is checked with the
    // service (and the verdict reported), then the answer is what the store
    // holds after the check, the empty text when the check removed it. With
    // none stored, "signed out" is reported and the empty text answered.
    Result<QString> readToken(std::stop_token stop = {});

    // The end of a page's sign-in: a new generation; the saved credential of
    // any other account is forgotten (the host would otherwise sign in as that
    // account later); the token and the account are stored and the account's
    // download counter is made sure of. The page reports the sign-in to the
    // add-in itself.
    Result<void> completeSignIn(const PageSignIn &signIn);

    // Signing out, by the add-in or by the user: a new generation; the saved
    // credential goes with the token, so nothing signs the user back in until
    // they sign in again; then "signed out" is reported to the add-in and the
    // pages.
    void signOut();

    // ---- the saved credential ---------------------------------------------------

    // Saves the password in the keychain and remembers the account as the
    // one to sign in again with.
    Result<void> savePassword(const QString &account, const QString &password);
    Result<QString> savedPassword(const QString &account);
    Result<void> forgetPassword(const QString &account);

    // ---- download counter -------------------------------------------------------

    // A download ended; `completed` counts it for the signed-in account.
    void countDownload(bool completed);

private:
    using Generation = std::uint64_t;

    // Checks `token`, read in generation `since`, and applies the verdict.
    void checkToken(const QString &token, Generation since, std::stop_token stop);
    void signInFromSaved(const QString &account, std::stop_token stop);
    // Under the lock: true when nothing has begun since `since`.
    bool current(Generation since, const char *what) const;
    // Under the lock: forgets the saved credential unless it is `account`'s.
    void forgetSavedUnless(const QString &account);
    // Under the lock: stores a sign-in and starts its download counter.
    Result<void> storeSignIn(const QString &token, const QString &accountId);
    void reportSignedOut(const char *failure);
    void emitLogout();

    std::shared_ptr<Store> store_;
    Keychain &keychain_;
    AccountFlows flows_;
    SessionReports reports_;
    std::mutex order_;  // guards generation_ and every change of who is signed in
    Generation generation_ = 0;
};

}  // namespace lumora
