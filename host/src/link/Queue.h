#pragma once

#include "core/Result.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace lumora {

// An unbounded first-in first-out queue of texts with counted sending ends and
// one receiving end, the way the link tasks and commands talk to each other.
// A push fails once the receiver is gone; the receiver learns when every
// sender is gone.
class TextChannel {
public:
    class Sender;
    class Receiver;
    static std::pair<Sender, Receiver> create();

private:
    struct Core {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::pair<QString, bool>> items;  // text, secret
        int senders = 0;
        bool receiverAlive = true;
        bool interrupted = false;  // receive() gives up from now on
        // Called after a change, outside `mutex` but under `notifyMutex`, so
        // that once setNotify() or close() has returned, the old callback is
        // neither running nor called again (it may capture a deleted object).
        std::mutex notifyMutex;
        std::function<void()> notify;
        void callNotify() {
            std::lock_guard lock(notifyMutex);
            if (notify) notify();
        }
    };

public:
    class Sender {
    public:
        Sender() = default;
        Sender(const Sender &other);
        Sender &operator=(const Sender &other);
        Sender(Sender &&other) noexcept;
        Sender &operator=(Sender &&other) noexcept;
        ~Sender();

        // False when the receiving end is gone (or this sender is empty).
        // A secret text is delivered like any other but must not be logged.
        bool send(const QString &text, bool secret = false) const;
        explicit operator bool() const { return bool(core_); }

    private:
        friend class TextChannel;
        explicit Sender(std::shared_ptr<Core> core);
        void release();
        std::shared_ptr<Core> core_;
    };

    class Receiver {
    public:
        Receiver() = default;
        Receiver(Receiver &&other) noexcept = default;
        Receiver &operator=(Receiver &&other) noexcept;
        Receiver(const Receiver &) = delete;
        Receiver &operator=(const Receiver &) = delete;
        ~Receiver();

        // Blocks until a text arrives; nothing once every sender is gone and
        // the queue is drained, or once interrupt() has been called.
        std::optional<QString> receive();
        // Makes a waiting receive() (and every later one) return nothing.
        // Safe to call from another thread than the receiving one.
        void interrupt();
        // A text taken off the queue; `secret` when the sender marked it as
        // not loggable.
        struct Taken {
            QString text;
            bool secret = false;
        };
        // Does not block. Fails with "empty" while no text is waiting and with
        // "closed" once no text can ever come again.
        Result<Taken> tryReceive();
        // Called (on the pushing thread) after each push and when the last
        // sender goes away. Once this returns, an earlier callback is done.
        void setNotify(std::function<void()> notify);
        // Drops the receiving end: later sends fail, and once this returns
        // the notify callback is neither running nor called again.
        void close();

    private:
        friend class TextChannel;
        explicit Receiver(std::shared_ptr<Core> core) : core_(std::move(core)) {}
        std::shared_ptr<Core> core_;
    };
};

using QueueSender = TextChannel::Sender;
using QueueReceiver = TextChannel::Receiver;

}  // namespace lumora
