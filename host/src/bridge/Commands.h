#pragma once

#include "events/EventBus.h"
#include "link/Queue.h"

#include <QString>

#include <functional>
#include <memory>

namespace lumora {

class AccountSession;
class CommandTable;
class Store;
struct Workers;

// The state every host command receives.
struct MyState {
    std::shared_ptr<Store> store;
    QueueSender link;  // to the add-in
};

struct CommandDeps {
    // The program's one account session, shared with the link handler.
    AccountSession &account;
    EmitEvent emit;
    // The local application-data folder; empty when it cannot be determined.
    std::function<QString()> localAppData;
    // Where the commands that wait (on the store, the keychain or the
    // account service) run; never the UI thread.
    Workers &workers;
};

// get_store, set_store, delete_store, set_password, complete_sign_in,
// sign_out, get_window_id, tauri_log, new_input. Everything about the
// signed-in account is the AccountSession's; these only read the arguments.
void registerCommands(CommandTable &table, const MyState &state, const CommandDeps &deps);

}  // namespace lumora
