#include "link/LoginReports.h"

#include "events/HostEvents.h"
#include "link/Wire.h"
#include "logging/Log.h"

namespace lumora {

LoginReports::LoginReports(AccountFlows flows, QueueSender link, EmitEvent emit)
    : flows_(std::move(flows)), link_(std::move(link)), emit_(std::move(emit)) {}

void LoginReports::checkToken(const QString &token) {
    tell(flows_.checkToken(token), "failed to send signal");
}

void LoginReports::signInFromSaved(const QString &account) {
    reportSignedOut("failed to send signal");
    flows_.signInFromSaved(account);
}

void LoginReports::loginStatus() {
    const LoginStatus status = flows_.loginStatus();
    if (status.outcome == AccountOutcome::SavedAccount)
        signInFromSaved(status.account);
    else
        tell(status.outcome,
             status.outcome == AccountOutcome::NoCredentials ? "Signal sent error" : "failed to send signal");
}

void LoginReports::reportSignedOut(const char *failure) {
    if (!link_.send(wire::loginStatus(false))) log::warn(log::Base, "{}", failure);
}

void LoginReports::emitLogout() {
    if (!emit_(events::Logout, events::logoutPayload())) log::warn(log::Base, "failed to emit event");
}

void LoginReports::tell(AccountOutcome outcome, const char *failure) {
    switch (outcome) {
    case AccountOutcome::Unknown: break;
    case AccountOutcome::TokenValid:
        if (!link_.send(wire::loginStatus(true))) log::warn(log::Base, "{}", failure);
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
