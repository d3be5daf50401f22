#pragma once

namespace lumora {

class CommandTable;

// `fs.*`: reading and writing the user's files and folders by absolute path.
// The work runs on the thread pool, never on the UI thread.
void addFiles(CommandTable &table);

}  // namespace lumora
