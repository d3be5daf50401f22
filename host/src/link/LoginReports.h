#pragma once

#include "account/AccountSession.h"
#include "events/EventBus.h"
#include "link/Queue.h"

namespace lumora {

// How the account session's findings reach the others: the login status as
// UPDATE_LOGIN_STATUS on the outbound queue ("41" / "40"), "logout" with its
// fixed message on the event bus. Used by the link handler and by the page
// commands, so both report the same way.
SessionReports loginReports(QueueSender link, EmitEvent emit);

}  // namespace lumora
