#pragma once

#include <QUrl>

#include <functional>

namespace lumora {

class CommandTable;
struct CallContext;

// Hands an address to the system (browser or mail program); false if it could not.
using UrlOpener = std::function<bool(const QUrl &)>;

// Takes the user's fresh press in the calling page's window; false when the
// user did nothing there just now.
using TakeGesture = std::function<bool(const CallContext &)>;

// `clipboard.readText`, `clipboard.writeText` and `shell.open`. Only http
// and https addresses, and mailto: with no fields but subject and body, are
// ever handed to `open`, and only right after a press in the calling
// page's window (one opening per press); reading the clipboard needs one
// as well.
void addDesktop(CommandTable &table, UrlOpener open, TakeGesture takeGesture);

// The system's own opener (QDesktopServices::openUrl).
UrlOpener systemUrlOpener();

// The presses PageGestures saw in the calling page's window.
TakeGesture userGestures();

}  // namespace lumora
