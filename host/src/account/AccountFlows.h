#pragma once

#include "link/Queue.h"

#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>

namespace lumora {

class Keychain;
class Store;

// What the host tells pages; the bus in the program, a recorder in tests.
using EmitEvent = std::function<bool(const QString &event, const QJsonValue &payload)>;

// The host's own exchanges with the account service: the token check, the
// sign-in from a saved credential, and the login-status flow built on them.
// Each call runs to its end (requests included) on the calling thread.
class AccountFlows {
public:
    AccountFlows(std::shared_ptr<Store> store, QueueSender link, Keychain &keychain, QString accountBase,
                 EmitEvent emit);

    // Reports "41" or "40" to the add-in; may remove "token" and emit "logout".
    void tokenCheck(const QString &token);
    // Reports "40", then signs in with the saved password; stores the new token.
    void storedCredentialSignIn(const QString &account);
    // The add-in's "3".
    void loginStatus();
    // "logout" with its fixed message, to every page.
    void emitLogout();

private:
    void report(const char *status, const char *failure);

    std::shared_ptr<Store> store_;
    QueueSender link_;
    Keychain &keychain_;
    QString accountBase_;
    EmitEvent emit_;
};

}  // namespace lumora
