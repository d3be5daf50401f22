#pragma once

namespace lumora {

class CommandTable;
class Executor;

// `fs.*`: reading and writing the user's files and folders by absolute path.
// The work runs on `files`, never on the UI thread.
void addFiles(CommandTable &table, Executor &files);

}  // namespace lumora
