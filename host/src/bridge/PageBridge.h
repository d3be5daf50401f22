#pragma once

#include <QString>

class QWebEngineProfile;

namespace lumora {

class CommandTable;
class WindowSet;

// The page-side bootstrap (qwebchannel.js) injected into every document of
// the profile, and, for our own pages only, the add-in's address as
// `window.lumoraAddinLink`: a page's entry script opens its first add-in
// connection with it before the bridge has finished its handshake. With
// `startMarks` the pages also find `window.lumoraStartMark` set: each window's
// first page then sends the add-in a mark once it has drawn (see
// ui/src/startMark.ts), which the start-up benchmark times.
void installBridgeScripts(QWebEngineProfile *profile, const QString &addinLinkUrl, bool startMarks = false);

// Gives every window of `windows` that shows one of our own pages a `host`
// object on its web channel (HostObject), and hands its close requests to
// the page. Outside pages (e.g. a sign-in QR page) get no bridge at all.
void attachBridge(WindowSet &windows, const CommandTable &commands, QString configJson);

}  // namespace lumora
