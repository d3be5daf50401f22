#pragma once

#include "account/AccountFlows.h"
#include "events/EventBus.h"
#include "link/Queue.h"

namespace lumora {

// Tells the add-in and the pages what the account flows found: the login
// status on the outbound queue ("41" / "40"), "logout" on the event bus.
// Used by the link handler and by the store commands.
class LoginReports {
public:
    LoginReports(AccountFlows flows, QueueSender link, EmitEvent emit);

    // The token check, then its report.
    void checkToken(const QString &token);
    // Reports "40" and waits for the push, then signs in from the saved password.
    void signInFromSaved(const QString &account);
    // The add-in's login-status question.
    void loginStatus();

    // "40"; `failure` is the warning written when the push fails.
    void reportSignedOut(const char *failure);
    // "logout" with its fixed message, to every page.
    void emitLogout();

private:
    void tell(AccountOutcome outcome, const char *failure);

    AccountFlows flows_;
    QueueSender link_;
    EmitEvent emit_;
};

}  // namespace lumora
