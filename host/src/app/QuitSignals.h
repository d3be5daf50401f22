#pragma once

class QObject;

namespace lumora {

// Turns SIGTERM and SIGINT (a session ending, Ctrl+C) into an orderly quit of
// the event loop, so the host shuts down the way it does when its last
// window closes. Does nothing where those signals do not exist.
void quitOnTerminationSignals(QObject *parent);

}  // namespace lumora
