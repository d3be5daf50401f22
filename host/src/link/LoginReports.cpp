/*
 * Binds the account session's two reports to their channels: login status to the outbound queue,
 * logout to the event bus.
 */
#include "link/LoginReports.h"

#include "events/HostEvents.h"
#include "link/Wire.h"

namespace lumora {

SessionReports loginReports(QueueSender link, EmitEvent emit) {
    return SessionReports{
        [link = std::move(link)](bool signedIn) { return link.send(wire::loginStatus(signedIn)); },
        [emit = std::move(emit)] { return emit(events::Logout, events::logoutPayload()); },
    };
}

}  // namespace lumora
