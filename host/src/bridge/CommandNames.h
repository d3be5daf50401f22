/*
 * Holds the exact strings by which bridge commands are registered and looked up. CommandTable
 * compares whole names, case included, so a changed string here makes a page that still sends the
 * old one receive "command ... not found". The constants are inline, so the files that include
 * this header share one object for each.
 */
#pragma once

// The name of everything a page can call through the bridge, declared once.
// Every file that registers a command takes its name from here; the front
// end's list of the same names (HOST_COMMANDS in ui/src/host/types.ts) is
// compared with All by a test.

#include <QLatin1String>

namespace lumora::commands {

// Application commands.
inline constexpr QLatin1String GetStore{"get_store"};
// The application commands use snake_case without a prefix; the groups below put a prefix and a
// dot before a camelCase name. The table gives the prefix no meaning: it is just part of the key.
inline constexpr QLatin1String SetStore{"set_store"};
inline constexpr QLatin1String DeleteStore{"delete_store"};
inline constexpr QLatin1String SetPassword{"set_password"};
inline constexpr QLatin1String CompleteSignIn{"complete_sign_in"};
inline constexpr QLatin1String SignOut{"sign_out"};
inline constexpr QLatin1String GetWindowId{"get_window_id"};
inline constexpr QLatin1String TauriLog{"tauri_log"};
inline constexpr QLatin1String NewInput{"new_input"};

// The event bus.
inline constexpr QLatin1String EventEmit{"event.emit"};

// The calling page's own window.
inline constexpr QLatin1String WindowSetSize{"window.setSize"};
inline constexpr QLatin1String WindowCenter{"window.center"};
inline constexpr QLatin1String WindowHide{"window.hide"};
inline constexpr QLatin1String WindowShow{"window.show"};
// Kept apart from window.show: windowops::reveal() also takes the window out of the minimised
// state, raises it and gives it the focus.
inline constexpr QLatin1String WindowReveal{"window.reveal"};
inline constexpr QLatin1String WindowMinimize{"window.minimize"};
inline constexpr QLatin1String WindowUnminimize{"window.unminimize"};
inline constexpr QLatin1String WindowIsVisible{"window.isVisible"};
inline constexpr QLatin1String WindowSetAlwaysOnTop{"window.setAlwaysOnTop"};
inline constexpr QLatin1String WindowStartDragging{"window.startDragging"};
inline constexpr QLatin1String WindowInterceptClose{"window.interceptClose"};
inline constexpr QLatin1String WindowClose{"window.close"};

// Labelled windows.
inline constexpr QLatin1String WindowsCreate{"windows.create"};
inline constexpr QLatin1String WindowsExists{"windows.exists"};
// Differs from "window.close" by one letter, and swapping the two constants still compiles.
inline constexpr QLatin1String WindowsClose{"windows.close"};

// HTTP.
inline constexpr QLatin1String HttpFetch{"http.fetch"};
inline constexpr QLatin1String HttpProgress{"http.progress"};
inline constexpr QLatin1String HttpAbort{"http.abort"};

// Files.
inline constexpr QLatin1String FsReadFile{"fs.readFile"};
// The text and plain variants are separate keys, so registering one does not provide the other.
inline constexpr QLatin1String FsReadTextFile{"fs.readTextFile"};
inline constexpr QLatin1String FsWriteFile{"fs.writeFile"};
inline constexpr QLatin1String FsWriteTextFile{"fs.writeTextFile"};
inline constexpr QLatin1String FsCreateDir{"fs.createDir"};
inline constexpr QLatin1String FsRemoveDir{"fs.removeDir"};
inline constexpr QLatin1String FsExists{"fs.exists"};
inline constexpr QLatin1String FsFreeSpace{"fs.freeSpace"};

// Dialogs, clipboard, system browser.
inline constexpr QLatin1String DialogOpen{"dialog.open"};
inline constexpr QLatin1String DialogSave{"dialog.save"};
inline constexpr QLatin1String DialogMessage{"dialog.message"};
inline constexpr QLatin1String DialogConfirm{"dialog.confirm"};
inline constexpr QLatin1String ClipboardReadText{"clipboard.readText"};
inline constexpr QLatin1String ClipboardWriteText{"clipboard.writeText"};
inline constexpr QLatin1String ShellOpen{"shell.open"};

// Filled by hand, in the order of the declarations above. A new constant that is not added here
// still compiles and can still be registered, but whatever reads this array will not see it. The
// array size follows from the entries, so no count needs updating.
inline constexpr QLatin1String All[] = {
    GetStore,
    SetStore,
    DeleteStore,
    SetPassword,
    CompleteSignIn,
    SignOut,
    GetWindowId,
    TauriLog,
    NewInput,
    EventEmit,
    WindowSetSize,
    WindowCenter,
    WindowHide,
    WindowShow,
    WindowReveal,
    WindowMinimize,
    WindowUnminimize,
    WindowIsVisible,
    WindowSetAlwaysOnTop,
    WindowStartDragging,
    WindowInterceptClose,
    WindowClose,
    WindowsCreate,
    WindowsExists,
    WindowsClose,
    HttpFetch,
    HttpProgress,
    HttpAbort,
    FsReadFile,
    FsReadTextFile,
    FsWriteFile,
    FsWriteTextFile,
    FsCreateDir,
    FsRemoveDir,
    FsExists,
    FsFreeSpace,
    DialogOpen,
    DialogSave,
    DialogMessage,
    DialogConfirm,
    ClipboardReadText,
    ClipboardWriteText,
    ShellOpen,
};

}  // namespace lumora::commands
