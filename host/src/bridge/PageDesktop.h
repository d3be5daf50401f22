#pragma once

#include <QUrl>

#include <functional>

namespace lumora {

class CommandTable;

// Hands an address to the system (browser or mail program); false if it could not.
using UrlOpener = std::function<bool(const QUrl &)>;

// `clipboard.readText`, `clipboard.writeText` and `shell.open`. Only http,
// https and mailto addresses are ever handed to `open`.
void addDesktop(CommandTable &table, UrlOpener open);

// The system's own opener (QDesktopServices::openUrl).
UrlOpener systemUrlOpener();

}  // namespace lumora
