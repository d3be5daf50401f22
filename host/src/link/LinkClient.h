#pragma once

#include "link/Queue.h"

#include <QObject>

#include <functional>

class QThread;

namespace lumora {

class LinkConnection;

// The host's own connection to the presentation add-in, on its own thread.
// Connects to ws://localhost:PORT, retrying every 3 seconds until the first
// handshake; greets with "23"; then sends every outbound text as "0" + text
// and pushes every received text onto the inbound queue. Once that first
// connection ends it finishes for good.
class LinkClient {
public:
    LinkClient(int port, QueueSender inbound, QueueReceiver outbound, int retryMs = 3000);
    ~LinkClient();
    LinkClient(const LinkClient &) = delete;
    LinkClient &operator=(const LinkClient &) = delete;

    // Told on the client's thread when the connection to the add-in comes up
    // (true) and when it ends (false). Set before start().
    void setConnectionListener(std::function<void(bool connected)> listener);

    void start();
    // Ends the connection and the thread (process shutdown, tests).
    void stop();
    bool finished() const;

private:
    QThread *thread_;
    LinkConnection *connection_;
};

}  // namespace lumora
