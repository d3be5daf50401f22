/*
 * Takes the add-in's texts off the inbound queue on a worker thread, decodes each one and carries
 * out its reaction before taking the next. Reactions act on the two windows, the store, the
 * account session, the event emitter or the outbound queue. A step that fails is logged and does
 * not end the loop. stop_ is shared between the loop and the login status request, so one stop
 * request reaches both.
 */
#include "link/LinkHandler.h"

#include "events/HostEvents.h"
#include "link/Wire.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QThread>

namespace lumora {

// Both window pointers must be set, as the reactions dereference them unchecked; only endProgram
// may be empty. emit must be callable too. The account is kept by reference and has to outlive
// this handler.
LinkHandler::LinkHandler(QueueReceiver inbound, QueueSender outbound, std::shared_ptr<Store> store,
                         Windows windows, AccountSession &account, EmitEvent emit)
    : inbound_(std::move(inbound)), outbound_(std::move(outbound)), store_(std::move(store)),
      windows_(std::move(windows)), emit_(std::move(emit)), account_(account) {}

// The thread uses the members through `this`, so it must have ended before they are destroyed.
LinkHandler::~LinkHandler() { stop(); }

void LinkHandler::start() {
    thread_ = QThread::create([this] {
        while (!stop_.stop_requested()) {
            const auto message = inbound_.receive();
            // Nothing comes back after interrupt(), or when every sender is gone and the queue is
            // drained.
            if (!message) break;
            handle(*message);
        }
    });
    thread_->setObjectName(QStringLiteral("link-handler"));
    thread_->start();
}

// The stop request goes first so that a reaction under way can give up, then interrupt() wakes a
// loop waiting in receive(), and only then is the thread waited for. Neither the stop request nor
// the interrupt is ever reset, so a handler started again would leave its loop at once.
void LinkHandler::stop() {
    if (!thread_) return;
    stop_.request_stop();  // aborts a service request in flight
    inbound_.interrupt();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void LinkHandler::handle(const QString &message) { handle(decodeAddinMessage(message)); }

void LinkHandler::handle(const AddinMessage &m) {
    using Kind = AddinMessage::Kind;
    switch (m.kind) {
    case Kind::Ignored: break;
    case Kind::ShowMain:
        log::info(log::Ipc, "Show the main window");
        reveal(*windows_.main);
        break;
    case Kind::ShowSecondary:
        log::info(log::Ipc, "Show the secondary window");
        reveal(*windows_.secondary);
        break;
    case Kind::ShowUnknownWindow:
        log::print(QStringLiteral("Ignored SHOW_WINDOW with arg: ") + m.text);
        break;
    case Kind::Hide: hideAll(); break;
    case Kind::Quit: quit(); break;
    case Kind::LoginStatus: account_.loginStatus(stop_.get_token()); break;
    case Kind::Logout: signOut(); break;
    case Kind::SetLanguage: setLanguage(m.text); break;
    case Kind::GetStore: getStore(m.text); break;
    case Kind::Minimize: minimize(); break;
    case Kind::Restore: restore(); break;
    case Kind::ConfirmDownload:
        emitNotice(events::ConfirmDownload, events::Inserted,
                   "failed to emit the signal of confirming download");
        break;
    case Kind::WaitPreviousDownload:
        emitNotice(events::WaitPreviousDownload, events::DownloadBusy,
                   "failed to emit the signal of confirming download");
        break;
    case Kind::SelectSlide:
        emitNotice(events::SelectSlide, events::NoSlide, "failed to emit the signal of confirming download");
        break;
    case Kind::ShowProfileWindow:
        emitNotice(events::ShowProfileWindow, events::ProfileAccounts,
                   "failed to open account display window");
        break;
    case Kind::AppType: storeAppType(m.text); break;
    case Kind::DownloadEnded: account_.countDownload(m.completed); break;
    }
}

// One warning for each step that failed, so the log shows how far the window got.
void LinkHandler::reveal(WindowControl &window) {
    const WindowControl::Revealed done = window.reveal();
    if (!done.shown) log::warn(log::Base, "show window error");
    if (!done.unminimized) log::warn(log::Base, "unminimize window error");
    if (!done.focused) log::warn(log::Base, "focus window error");
}

// The windows are independent: a failure on the main one does not spare the secondary one.
void LinkHandler::hideAll() {
    if (!windows_.main->hide()) log::warn(log::Base, "hide main_window error");
    if (!windows_.secondary->hide()) log::warn(log::Base, "hide secondary_window error");
}

// endProgram runs even when both close requests failed.
void LinkHandler::quit() {
    if (!windows_.main->close()) log::warn(log::Base, "close main_window error");
    if (!windows_.secondary->close()) log::warn(log::Base, "close secondary_window error");
    // The pages turn a close into hiding; the add-in's quit ends the program.
    if (windows_.endProgram) windows_.endProgram();
}

void LinkHandler::setLanguage(const QString &code) {
    if (!store_->write(keys::Lang, code)) {
        log::error(log::Base, "failed to insert");
        return;
    }
    log::info(log::Base, "Set language to {}", code);
}

// Answers only when the key holds a value that can be turned into text. On a failed read, a
// missing key or another kind of value the add-in is sent nothing; the log alone tells the cases
// apart.
void LinkHandler::getStore(const QString &key) {
    const auto stored = store_->read(key);
    if (!stored) {
        log::warn(log::Base, "failed to get from store");
        return;
    }
    // Two layers: the outer result tells whether the read worked, the inner one whether the key
    // has a value.
    if (!stored.value()) {
        log::info(log::Base, "Failed to get {} from store", key);
        return;
    }
    const auto value = textOf(*stored.value());
    if (!value) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    // The flag keeps the value out of the log here and travels with the text, so that
    // LinkConnection::drain() withholds it as well. Another key that must stay out of the logs has
    // to be added to this test.
    const bool secret = key == keys::Token;
    if (secret)
        log::info(log::Base, "Get {} from store: ", key);
    else
        log::info(log::Base, "Get {} from store: {}", key, value.value());
    // The bare value is queued: a stored "abc" is queued as "abc" and reaches the socket as
    // "0abc". Sending fails once the link client has closed its receiving end.
    if (!outbound_.send(wire::storeAnswer(value.value()), secret)) log::warn(log::Base, "Signal sent error");
}

void LinkHandler::signOut() {
    // The add-in's sign-out also puts the main window away.
    if (!windows_.main->hide()) log::warn(log::Base, "failed to hide main_window");
    // Reached even if hiding failed: the sign-out does not depend on the window.
    account_.signOut();
}

// Minimises only windows that are visible, leaving hidden ones alone.
void LinkHandler::minimize() {
    const auto visible = windows_.main->isVisible();
    if (!visible)
        log::warn(log::Base, "failed to call is_visable of main_window");
    else if (visible.value() && !windows_.main->minimize())
        log::warn(log::Base, "failed to minimize main_window");
    const auto secondaryVisible = windows_.secondary->isVisible();
    // An unanswered visibility query counts as not visible here, without the warning the main
    // window gets.
    if (secondaryVisible.valueOr(false) && !windows_.secondary->minimize())
        log::warn(log::Base, "failed to minimize secondary_window");
}

// Unlike minimize(), this does not ask about visibility first; both windows get the call.
void LinkHandler::restore() {
    if (!windows_.main->unminimize()) log::warn(log::Base, "failed to unminimize main_window");
    if (!windows_.secondary->unminimize()) log::warn(log::Base, "failed to unminimize secondary_window");
}

// The failure text is passed as an argument because a log format must be known at compile time,
// and this one arrives at run time.
void LinkHandler::emitNotice(QLatin1String event, QLatin1String text, const char *failure) {
    if (!emit_(event, QString(text))) log::warn(log::Base, "{}", failure);
}

// The type is stored just as decoded, with no check against known applications.
void LinkHandler::storeAppType(const QString &type) {
    if (!store_->write(keys::AppType, type)) {
        log::warn(log::Base, "failed to insert app type into store");
        return;
    }
    log::info(log::Base, "Stored app type: {}", type);
}

}  // namespace lumora
