#pragma once

// The add-in link's wire format as the host speaks it: every code the host
// reads or writes, by name. The pages use the same values (the constant
// tables COMM_GENERAL_COMMAND, COMM_MAIN_COMMAND and COMM_VSTO_COMMAND in
// ui/src/utils/constants.ts); the constants keep those tables' spellings.

#include <QLatin1String>
#include <QString>

namespace lumora::wire {

// COMM_GENERAL_COMMAND.RECEIVE: every text to the add-in starts with it. Only
// the link client puts it in front; everyone else queues bare texts.
inline constexpr char RECEIVE = '0';

// Sent right after the handshake: a greeting ("2") from the host ("3").
inline constexpr QLatin1String HOST_GREETING{"23"};

// What the add-in sends the host. The first character is the command, the
// rest its argument.
namespace command {
inline constexpr char SHOW = '0';
inline constexpr char HIDE = '1';
inline constexpr char QUIT = '2';
inline constexpr char GET_LOGIN_STATUS = '3';
inline constexpr char LOGOUT = '4';
inline constexpr char SET_LANGUAGE = '5';
inline constexpr char GET_STORE = '6';
inline constexpr char GET_WINDOW_HANDLE = '7';  // answered by nobody
inline constexpr char MINIMIZE = '8';
inline constexpr char RESOTRE = '9';  // sic, as the constant tables spell it
inline constexpr char CONFIRM_DOWNLOAD = 'a';
inline constexpr char WAIT_PREVIOUS_DOWNLOAD = 'w';
inline constexpr char SELECT_SLIDE = 's';
inline constexpr char SHOW_PROFILE_WINDOW = 'U';
inline constexpr char APP_TYPE = 'T';
inline constexpr char DOWNLOAD_COUNT = 'k';
}  // namespace command

// Arguments of those commands.
inline constexpr char SHOW_MAIN = '0';       // SHOW's window selector
inline constexpr char SHOW_SECONDARY = '1';  //
inline constexpr char DOWNLOAD_DONE = '1';   // DOWNLOAD_COUNT: a download completed
inline constexpr QLatin1String LANGUAGE_ZH{"zh"};
inline constexpr QLatin1String LANGUAGE_EN{"en"};

// COMM_VSTO_COMMAND codes the host sends.
namespace vsto {
inline constexpr char UPDATE_LOGIN_STATUS = '4';
inline constexpr char UPDATE_LOGIN_TRUE = '1';
inline constexpr char UPDATE_LOGIN_FALSE = '0';
inline constexpr char RETURN_GET_STORE = '5';
}  // namespace vsto

// ---- texts the host queues for the add-in (without RECEIVE) -------------------

// UPDATE_LOGIN_STATUS: "41" signed in, "40" signed out.
inline QString loginStatus(bool signedIn) {
    return QString(QLatin1Char(vsto::UPDATE_LOGIN_STATUS)) +
           QLatin1Char(signedIn ? vsto::UPDATE_LOGIN_TRUE : vsto::UPDATE_LOGIN_FALSE);
}

// RETURN_GET_STORE notice: "5" + key + "," + value.
inline QString storeNotice(const QString &key, const QString &value) {
    return QLatin1Char(vsto::RETURN_GET_STORE) + key + QLatin1Char(',') + value;
}

// The answer to GET_STORE is the value as stored, without the key.
inline QString storeAnswer(const QString &value) { return value; }

// What goes on the socket for a queued text.
inline QString toAddin(const QString &queued) { return QLatin1Char(RECEIVE) + queued; }

}  // namespace lumora::wire
