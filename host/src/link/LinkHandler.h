#pragma once

#include "account/AccountSession.h"
#include "events/EventBus.h"
#include "link/AddinMessage.h"
#include "link/Queue.h"
#include "link/WindowControl.h"

#include <QString>

#include <functional>
#include <memory>
#include <stop_token>

class QThread;

namespace lumora {

class Store;

// Interprets what the add-in sends the host, one message at a time in
// arrival order: the reaction to a message (its store work, service requests
// and sends) ends before the next message is taken. Messages are decoded by
// decodeAddinMessage; everything about the signed-in account is the
// AccountSession's.
class LinkHandler {
public:
    struct Windows {
        std::shared_ptr<WindowControl> main;
        std::shared_ptr<WindowControl> secondary;
        // Ends the program after the add-in's quit (the pages turn a close into
        // hiding); none in tests, where ending the process is not wanted.
        std::function<void()> endProgram = {};
    };

    // `account` is the program's one session, shared with the commands.
    LinkHandler(QueueReceiver inbound, QueueSender outbound, std::shared_ptr<Store> store, Windows windows,
                AccountSession &account, EmitEvent emit);
    ~LinkHandler();
    LinkHandler(const LinkHandler &) = delete;
    LinkHandler &operator=(const LinkHandler &) = delete;

    // Runs the loop on a thread of its own until the inbound queue closes or
    // stop() is called.
    void start();
    // Ends the loop and waits for its thread: a reaction in progress gives up
    // its service request, messages still queued are dropped. Hops onto the
    // UI thread must already fail (UiThread::shutDown) when the UI thread is
    // the one stopping.
    void stop();

    // One message's reaction, on the calling thread.
    void handle(const QString &message);
    void handle(const AddinMessage &message);

private:
    void reveal(WindowControl &window);
    void hideAll();
    void quit();
    void setLanguage(const QString &code);
    void getStore(const QString &key);
    void signOut();
    void minimize();
    void restore();
    void emitNotice(QLatin1String event, QLatin1String text, const char *failure);
    void storeAppType(const QString &type);

    QueueReceiver inbound_;
    QueueSender outbound_;
    std::shared_ptr<Store> store_;
    Windows windows_;
    EmitEvent emit_;
    std::stop_source stop_;
    AccountSession &account_;
    QThread *thread_ = nullptr;
};

}  // namespace lumora
