/*
 * Turns one raw text from the add-in into an AddinMessage. decodeAddinMessage() takes the first
 * character as the command and leaves the remainder as the argument; show() reads one more
 * character to pick the window. No state is kept between calls, and input that fits no command
 * comes out as Ignored instead of an error.
 */
#include "link/AddinMessage.h"

#include "link/Wire.h"

namespace lumora {

namespace {

// The first character of a text, whole (a surrogate pair counts as one).
QString firstCharacter(const QString &text) {
    if (text.isEmpty()) return {};
    // A high surrogate with nothing behind it is taken by itself, so the count never passes the
    // end of the text.
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

AddinMessage plain(AddinMessage::Kind kind) { return {kind, {}, false}; }

AddinMessage show(const QString &arg) {
    // Only the selector character counts; later ones are ignored.
    const QString selector = firstCharacter(arg);
    if (selector.isEmpty() || selector == QLatin1Char(wire::SHOW_MAIN))
        return plain(AddinMessage::Kind::ShowMain);
    if (selector == QLatin1Char(wire::SHOW_SECONDARY)) return plain(AddinMessage::Kind::ShowSecondary);
    // For example "07x" gives the selector "7", kept so that the handler can log it.
    return {AddinMessage::Kind::ShowUnknownWindow, selector, false};
}

}  // namespace

AddinMessage decodeAddinMessage(const QString &message) {
    using Kind = AddinMessage::Kind;
    const QString first = firstCharacter(message);
    if (first.size() != 1) return plain(Kind::Ignored);  // empty, or outside the basic plane: no command is
    const QString rest = message.mid(first.size());
    namespace c = wire::command;
    switch (first.at(0).unicode()) {
    case c::SHOW: return show(rest);
    case c::HIDE: return plain(Kind::Hide);
    case c::QUIT: return plain(Kind::Quit);
    case c::GET_LOGIN_STATUS: return plain(Kind::LoginStatus);
    case c::LOGOUT: return plain(Kind::Logout);
    case c::SET_LANGUAGE:
        // The whole argument must match: "en" passes, while "enx" or an empty one is dropped.
        if (rest != wire::LANGUAGE_ZH && rest != wire::LANGUAGE_EN) return plain(Kind::Ignored);
        return {Kind::SetLanguage, rest, false};
    case c::GET_STORE: return {Kind::GetStore, rest, false};
    case c::MINIMIZE: return plain(Kind::Minimize);
    case c::RESOTRE: return plain(Kind::Restore);
    case c::CONFIRM_DOWNLOAD: return plain(Kind::ConfirmDownload);
    case c::WAIT_PREVIOUS_DOWNLOAD: return plain(Kind::WaitPreviousDownload);
    case c::SELECT_SLIDE: return plain(Kind::SelectSlide);
    case c::SHOW_PROFILE_WINDOW: return plain(Kind::ShowProfileWindow);
    case c::APP_TYPE: return {Kind::AppType, rest, false};
    case c::DOWNLOAD_COUNT:
        if (rest.isEmpty()) return plain(Kind::Ignored);  // "k" alone
        // Only the first character after the command decides; any other than DOWNLOAD_DONE still
        // reports an ended download, with `completed` false.
        return {Kind::DownloadEnded, {}, rest.at(0) == QLatin1Char(wire::DOWNLOAD_DONE)};
    default: return plain(Kind::Ignored);  // GET_WINDOW_HANDLE and everything else
    }
}

}  // namespace lumora
