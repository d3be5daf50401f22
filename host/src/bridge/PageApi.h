#pragma once

#include "bridge/PageHttp.h"

namespace lumora {

class CommandTable;
class Executor;
class PageGrants;
class WindowSet;

// Registers the platform operations pages reach through the bridge: their own
// window, labelled windows, the event bus, HTTP, files, dialogs, clipboard and
// the system browser.
// File work runs on `files`; what files a page may use is `grants`' answer,
// what addresses it may reach is `http`.
void registerPageApi(CommandTable &table, WindowSet &windows, Executor &files, PageGrants &grants,
                     const HttpScope &http);

}  // namespace lumora
