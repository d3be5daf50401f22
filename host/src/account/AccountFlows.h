#pragma once

#include "core/Result.h"

#include <QString>

#include <stop_token>

namespace lumora {

// What the account service said about a token.
enum class TokenVerdict {
    Valid,    // the service accepted it
    Refused,  // the service refused it: whoever holds it is signed out
};

// A sign-in the service granted.
struct GrantedSignIn {
    QString token;
    QString accountId;  // empty when the reply names no account
};

// The host's own exchanges with the account service: the token check and the
// sign-in with a saved credential. They only ask and read the answer; what
// follows from it (the store, the reports) is the AccountSession's. Each call
// waits for its answer on the calling thread, which must not be the UI
// thread; `stop` aborts a request in flight (shut-down).
class AccountFlows {
public:
    // Error codes of the calls below.
    static constexpr auto NoAnswer = "no-answer";     // nothing the service said itself
    static constexpr auto Unreadable = "unreadable";  // a sign-in reply that is not JSON
    static constexpr auto NoToken = "no-token";       // a sign-in reply without a token

    explicit AccountFlows(QString accountBase);

    // Asks the service about `token`. No answer (the request failed or timed
    // out, a 5xx from a gateway, a body that is not JSON, no data.result) is
    // an Error with the code NoAnswer: it says nothing about the token.
    Result<TokenVerdict> checkToken(const QString &token, std::stop_token stop) const;
    // Signs in with an account name and its saved password.
    Result<GrantedSignIn> signIn(const QString &account, const QString &password, std::stop_token stop) const;

private:
    QString accountBase_;
};

}  // namespace lumora
