#pragma once

#include "core/Result.h"

#include <QString>

namespace lumora {

// Where the program keeps its store and logging configuration when it is
// started as an installed program, and where the pages' cache folder starts.
//
// The desktop menu (and the Windows shortcut) start the program with
// `--data-folder`: its working directory is then the user's data folder for
// it, made on first start, with the installed default logging configuration
// copied in if none is there. Started otherwise (a terminal, the tests), the
// working directory stays as it was found.

inline constexpr const char *DataFolderSwitch = "--data-folder";

// True when `--data-folder` is among the arguments.
bool startedForDataFolder(int argc, char **argv);

// The user's data folder for the program: "LUMORA" in the XDG data home
// (~/.local/share/LUMORA); on Windows in the roaming application data.
// Needs the application name set.
QString dataFolder();

// The folder the system calls local application data, under which the cache
// folder's default ("LUMORA") lies. On Windows the Local AppData known
// folder; elsewhere the XDG cache home, because "Clear cache" empties the
// cache folder and the data folder must never be it or lie inside it.
QString localAppDataFolder();

// The program's own files that no page may reach and that "Clear cache"
// never touches (staged update packages, the web engine's cache): a folder
// of the data folder (the working directory), the user's alone.
inline constexpr const char *PrivateFolderName = "lumora_private";

// Makes `dataFolder`/lumora_private (mode 0700) and answers its absolute path.
Result<QString> preparePrivateFolder(const QString &dataFolder);

// The default logging configuration installed with the program
// (<prefix>/share/lumora/log4rs.yaml beside <prefix>/bin).
QString installedLogConfig();

// Makes `folder` (creating it) the working directory and copies
// `defaultLogConfig` into it as `logConfigName` unless one is there already
// (a missing default is no error: logging then falls back to the console).
// An error when the folder cannot be made or entered.
Result<void> enterDataFolder(const QString &folder, const QString &defaultLogConfig,
                             const QString &logConfigName);

}  // namespace lumora
