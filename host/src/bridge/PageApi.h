#pragma once

namespace lumora {

class CommandTable;
class WindowSet;

// Registers the platform operations pages reach through the bridge: their own
// window, labelled windows, the event bus, HTTP, files, dialogs, clipboard and
// the system browser.
void registerPageApi(CommandTable &table, WindowSet &windows);

}  // namespace lumora
