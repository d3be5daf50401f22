#pragma once

namespace lumora {

class CommandTable;
class Executor;
class PageGrants;

// `fs.*`: reading and writing files and folders by absolute path, each
// request checked against `grants` (what the page was handed). The check and
// the work run on `files`, never on the UI thread.
void addFiles(CommandTable &table, Executor &files, PageGrants &grants);

}  // namespace lumora
