#pragma once

namespace lumora {

class CommandTable;
class WindowSet;

// `windows.create`, `windows.exists`, `windows.close`: labelled windows that
// pages open at run time on an outside address (e.g. a sign-in QR page).
void addLabelledWindows(CommandTable &table, WindowSet &windows);

}  // namespace lumora
