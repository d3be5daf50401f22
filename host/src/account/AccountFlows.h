#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <stop_token>

namespace lumora {

class HttpTransport;
struct HttpJob;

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
// thread (no event loop runs: the request goes through the shared
// HttpTransport); `stop` cancels a request in flight (shut-down).
class AccountFlows {
public:
    // Error codes of the calls below.
    static constexpr auto NoAnswer = "no-answer";     // nothing the service said itself
    static constexpr auto Unreadable = "unreadable";  // a sign-in reply that is not JSON
    static constexpr auto NoToken = "no-token";       // a sign-in reply without a token
    // Of a request that got no reply (refused, timed out, cancelled); its text
    // names the address.
    static constexpr auto Unreached = "unreached";

    explicit AccountFlows(QString accountBase);

    // Asks the service about `token`. No answer (the request failed or timed
    // out, a 5xx from a gateway, a body that is not JSON, no data.result) is
    // an Error with the code NoAnswer: it says nothing about the token.
    Result<TokenVerdict> checkToken(const QString &token, std::stop_token stop) const;
    // Signs in with an account name and its saved password.
    Result<GrantedSignIn> signIn(const QString &account, const QString &password, std::stop_token stop) const;

private:
    // A reply with a status, whatever the status.
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    Result<Reply> request(HttpJob job, std::stop_token stop) const;

    QString accountBase_;
    std::shared_ptr<HttpTransport> transport_;
};

}  // namespace lumora
