#pragma once

#include "events/EventBus.h"

namespace lumora {

class CommandTable;

// `event.emit`: a page puts one of the page-to-page events ("changeLanguage",
// "updateColor") on the bus through `emit`. The host's own events
// ("logout", "confirm_download", ...) are the host's alone: a page that
// emits one is refused and nothing is sent.
void addEvents(CommandTable &table, EmitEvent emit);

}  // namespace lumora
