/*
 * A mutex-guarded deque shared by its sending and receiving ends through one Core. A push wakes a
 * receiver blocked in receive() through the condition variable, and one that polls with
 * tryReceive() through the notify callback. The count of senders tells the receiver when nothing
 * more can come, and receiverAlive tells senders when pushing is pointless. The item lock is
 * released before the callback runs, so the callback may use the queue.
 */
#include "link/Queue.h"

namespace lumora {

std::pair<TextChannel::Sender, TextChannel::Receiver> TextChannel::create() {
    auto core = std::make_shared<Core>();
    return {Sender(core), Receiver(core)};
}

TextChannel::Sender::Sender(std::shared_ptr<Core> core) : core_(std::move(core)) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
}

TextChannel::Sender::Sender(const Sender &other) : core_(other.core_) {
    if (core_) {
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
}

// Releasing first is harmless when both ends share a channel: the count goes from 2 to 1 and back
// to 2, never touching 0, because `other` still holds its place.
TextChannel::Sender &TextChannel::Sender::operator=(const Sender &other) {
    if (this != &other) {
        release();
        core_ = other.core_;
        if (core_) {
            std::lock_guard lock(core_->mutex);
            ++core_->senders;
        }
    }
    return *this;
}

// The count stays as it is: the place passes to the new sender and the old one becomes empty.
TextChannel::Sender::Sender(Sender &&other) noexcept : core_(std::move(other.core_)) {}

TextChannel::Sender &TextChannel::Sender::operator=(Sender &&other) noexcept {
    if (this != &other) {
        release();
        core_ = std::move(other.core_);
    }
    return *this;
}

TextChannel::Sender::~Sender() { release(); }

void TextChannel::Sender::release() {
    if (!core_) return;
    bool last = false;
    {
        std::lock_guard lock(core_->mutex);
        // Decided under the lock, so exactly one release sees the count reach 0.
        last = --core_->senders == 0;
    }
    // Waiters recheck their condition, so a wake-up that was not for the last sender just puts
    // them back to sleep.
    core_->ready.notify_all();
    if (last) core_->callNotify();
    core_.reset();
}

// True means the text was queued, not that it was read: a close() soon afterwards still discards
// it.
bool TextChannel::Sender::send(const QString &text, bool secret) const {
    if (!core_) return false;
    {
        std::lock_guard lock(core_->mutex);
        if (!core_->receiverAlive) return false;
        core_->items.emplace_back(text, secret);
    }
    core_->ready.notify_one();
    core_->callNotify();
    return true;
}

TextChannel::Receiver &TextChannel::Receiver::operator=(Receiver &&other) noexcept {
    if (this != &other) {
        close();
        core_ = std::move(other.core_);
    }
    return *this;
}

TextChannel::Receiver::~Receiver() { close(); }

std::optional<QString> TextChannel::Receiver::receive() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    core_->ready.wait(lock,
                      [&] { return !core_->items.empty() || core_->senders == 0 || core_->interrupted; });
    // An interrupt wins over waiting texts. Losing all senders does not: with two texts left and
    // no sender, two calls return them and the third returns nothing.
    if (core_->interrupted || core_->items.empty()) return std::nullopt;
    QString text = std::move(core_->items.front().first);
    core_->items.pop_front();
    return text;
}

// Ignores interrupt(), which only concerns receive().
Result<TextChannel::Receiver::Taken> TextChannel::Receiver::tryReceive() {
    const Error closed = fail(QStringLiteral("closed"), QStringLiteral("no text can come again"));
    if (!core_) return closed;
    std::lock_guard lock(core_->mutex);
    if (core_->items.empty()) {
        // Final, because a new sender can only be copied from an existing one, so the count cannot
        // rise from 0 again.
        if (core_->senders == 0) return closed;
        return fail(QStringLiteral("empty"), QStringLiteral("no text is waiting"));
    }
    Taken taken{std::move(core_->items.front().first), core_->items.front().second};
    core_->items.pop_front();
    return taken;
}

void TextChannel::Receiver::interrupt() {
    if (!core_) return;
    {
        std::lock_guard lock(core_->mutex);
        core_->interrupted = true;
    }
    core_->ready.notify_all();
}

// Waits for a callback in progress, so calling this or close() from inside the callback would
// deadlock. Texts already queued do not trigger the new callback.
void TextChannel::Receiver::setNotify(std::function<void()> notify) {
    if (!core_) return;
    std::lock_guard lock(core_->notifyMutex);
    core_->notify = std::move(notify);
}

// The two locks are taken one after the other, never together. Once the core is let go, a further
// close() does nothing.
void TextChannel::Receiver::close() {
    if (!core_) return;
    {
        std::lock_guard lock(core_->mutex);
        core_->receiverAlive = false;
        core_->items.clear();
    }
    {
        std::lock_guard lock(core_->notifyMutex);
        core_->notify = nullptr;
    }
    core_.reset();
}

}  // namespace lumora
