#pragma once

namespace lumora {

class CommandTable;
class Executor;
class WindowSet;

// Registers the platform operations pages reach through the bridge: their own
// window, labelled windows, the event bus, HTTP, files, dialogs, clipboard and
// the system browser.
// File work runs on `files`.
void registerPageApi(CommandTable &table, WindowSet &windows, Executor &files);

}  // namespace lumora
