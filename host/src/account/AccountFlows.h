#pragma once

#include <QString>

#include <memory>
#include <stop_token>

namespace lumora {

class Keychain;
class Store;

// What an account flow found out. The flows only decide (and keep the store
// in step); their callers tell the add-in and the pages.
enum class AccountOutcome {
    Unknown,          // nothing learnt (no answer, no result): tell nobody
    TokenValid,       // the service accepted the stored token
    TokenRefused,     // the service refused the token, which was removed
    TokenUnreadable,  // the service's reply made no sense; the token was removed
    NoCredentials,    // neither a token nor a saved account: nobody is signed in
    SavedAccount,     // no token, but an account whose password is saved
};

// The answer to the add-in's login-status question.
struct LoginStatus {
    AccountOutcome outcome = AccountOutcome::Unknown;
    QString account;  // SavedAccount: the account to sign in again with
};

// The host's own exchanges with the account service: the token check, the
// sign-in from a saved credential, and the login-status decision built on
// them. Each call runs to its end (requests included) on the calling thread,
// which must not be the UI thread.
class AccountFlows {
public:
    // `stop` aborts a request in flight (shut-down).
    AccountFlows(std::shared_ptr<Store> store, Keychain &keychain, QString accountBase,
                 std::stop_token stop = {});

    // Asks the service about `token`; removes it from the store when refused.
    AccountOutcome checkToken(const QString &token);
    // Signs in with the account's saved password and stores the new token.
    // The caller has reported "signed out" before.
    void signInFromSaved(const QString &account);
    // Reads the store: checks a stored token, or names the saved account.
    LoginStatus loginStatus();

private:
    std::shared_ptr<Store> store_;
    Keychain &keychain_;
    QString accountBase_;
    std::stop_token stop_;
};

}  // namespace lumora
