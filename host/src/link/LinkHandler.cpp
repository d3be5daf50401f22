#include "link/LinkHandler.h"

#include "account/Keychain.h"
#include "events/HostEvents.h"
#include "link/Wire.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDate>
#include <QThread>

#include <climits>

namespace lumora {

namespace {

// The first character of a text, whole (a surrogate pair counts as one).
QString firstCharacter(const QString &text) {
    if (text.isEmpty()) return {};
    return text.left(text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1);
}

bool is(const QString &character, char code) { return character == QLatin1Char(code); }

}  // namespace

LinkHandler::LinkHandler(QueueReceiver inbound, QueueSender outbound, std::shared_ptr<Store> store,
                         Windows windows, Keychain &keychain, QString accountBase, EmitEvent emit)
    : inbound_(std::move(inbound)), outbound_(outbound), store_(store), windows_(std::move(windows)),
      keychain_(keychain), emit_(emit),
      login_(AccountFlows(store, keychain, std::move(accountBase), stop_.get_token()), std::move(outbound),
             emit) {}

LinkHandler::~LinkHandler() { stop(); }

void LinkHandler::start() {
    thread_ = QThread::create([this] {
        while (!stop_.stop_requested()) {
            const auto message = inbound_.receive();
            if (!message) break;
            handle(*message);
        }
    });
    thread_->setObjectName(QStringLiteral("link-handler"));
    thread_->start();
}

void LinkHandler::stop() {
    if (!thread_) return;
    stop_.request_stop();  // aborts a service request in flight
    inbound_.interrupt();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void LinkHandler::handle(const QString &message) {
    const QString first = firstCharacter(message);
    if (first.size() != 1) return;  // empty, or outside the basic plane: no command is
    const QString rest = message.mid(1);
    namespace c = wire::command;
    switch (first.at(0).unicode()) {
    case c::SHOW: show(rest); break;
    case c::HIDE: hideAll(); break;
    case c::QUIT: quit(); break;
    case c::GET_LOGIN_STATUS: login_.loginStatus(); break;
    case c::LOGOUT: signOut(); break;
    case c::SET_LANGUAGE: setLanguage(rest); break;
    case c::GET_STORE: getStore(rest); break;
    case c::MINIMIZE: minimize(); break;
    case c::RESOTRE: restore(); break;
    case c::CONFIRM_DOWNLOAD:
        emitNotice(events::ConfirmDownload, events::Inserted,
                   "failed to emit the signal of confirming download");
        break;
    case c::WAIT_PREVIOUS_DOWNLOAD:
        emitNotice(events::WaitPreviousDownload, events::DownloadBusy,
                   "failed to emit the signal of confirming download");
        break;
    case c::SELECT_SLIDE:
        emitNotice(events::SelectSlide, events::NoSlide, "failed to emit the signal of confirming download");
        break;
    case c::SHOW_PROFILE_WINDOW:
        emitNotice(events::ShowProfileWindow, events::ProfileAccounts,
                   "failed to open account display window");
        break;
    case c::APP_TYPE: storeAppType(rest); break;
    case c::DOWNLOAD_COUNT: countDownload(rest); break;
    default: break;  // GET_WINDOW_HANDLE and everything else: no reaction
    }
}

void LinkHandler::show(const QString &arg) {
    // Only the selector character counts; later ones are ignored.
    const QString selector = firstCharacter(arg);
    WindowControl *w = nullptr;
    if (selector.isEmpty() || is(selector, wire::SHOW_MAIN)) {
        log::info(log::Ipc, "Show the main window");
        w = windows_.main.get();
    } else if (is(selector, wire::SHOW_SECONDARY)) {
        log::info(log::Ipc, "Show the secondary window");
        w = windows_.secondary.get();
    } else {
        log::print(QStringLiteral("Ignored SHOW_WINDOW with arg: ") + selector);
        return;
    }
    if (!w->show()) log::warn(log::Base, "show window error");
    if (!w->unminimize()) log::warn(log::Base, "unminimize window error");
    if (!w->focus()) log::warn(log::Base, "focus window error");
}

void LinkHandler::hideAll() {
    if (!windows_.main->hide()) log::warn(log::Base, "hide main_window error");
    if (!windows_.secondary->hide()) log::warn(log::Base, "hide secondary_window error");
}

void LinkHandler::quit() {
    if (!windows_.main->close()) log::warn(log::Base, "close main_window error");
    if (!windows_.secondary->close()) log::warn(log::Base, "close secondary_window error");
    // The pages turn a close into hiding; the add-in's quit ends the program.
    if (auto *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void LinkHandler::setLanguage(const QString &arg) {
    if (arg != wire::LANGUAGE_ZH && arg != wire::LANGUAGE_EN) return;
    if (!store_->insert(keys::Lang, arg)) {
        log::error(log::Base, "failed to insert");
        return;
    }
    log::info(log::Base, "Set language to {}", arg);
}

void LinkHandler::getStore(const QString &key) {
    const Store::Read r = store_->get(key);
    if (r.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get from store");
        return;
    }
    if (r.status == Store::Status::Absent) {
        log::info(log::Base, "Failed to get {} from store", key);
        return;
    }
    const auto value = utf8Text(r.value);
    if (!value) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    const bool secret = key == keys::Token;
    if (secret)
        log::info(log::Base, "Get {} from store: ", key);
    else
        log::info(log::Base, "Get {} from store: {}", key, *value);
    if (!outbound_.send(wire::storeAnswer(*value), secret)) log::warn(log::Base, "Signal sent error");
}

void LinkHandler::signOut() {
    const Store::Read account = store_->get(keys::EmailOrPhone);
    if (account.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get email_or_phone from store");
    } else if (account.status == Store::Status::Absent) {
        log::info(log::Base, "Failed to get email_or_phone from store");
    } else if (const auto name = utf8Text(account.value)) {
        if (!keychain_.remove(*name)) log::warn(log::Base, "failed to delete password");
    } else {
        log::warn(log::Base, "Value can't be converted to str");
    }
    if (!windows_.main->hide()) log::warn(log::Base, "failed to hide main_window");
    if (!store_->remove(keys::Token)) log::warn(log::Base, "failed to remove token");
    if (!store_->remove(keys::EmailOrPhone)) log::warn(log::Base, "failed to remove email_or_phone");
    if (outbound_.send(wire::loginStatus(false)))
        log::info(log::Base, "Logout signal sent success!");
    else
        log::warn(log::Base, "signal sent fail");
    login_.emitLogout();
}

void LinkHandler::minimize() {
    const auto visible = windows_.main->isVisible();
    if (!visible)
        log::warn(log::Base, "failed to call is_visable of main_window");
    else if (*visible && !windows_.main->minimize())
        log::warn(log::Base, "failed to minimize main_window");
    const auto secondaryVisible = windows_.secondary->isVisible();
    if (secondaryVisible && *secondaryVisible && !windows_.secondary->minimize())
        log::warn(log::Base, "failed to minimize secondary_window");
}

void LinkHandler::restore() {
    if (!windows_.main->unminimize()) log::warn(log::Base, "failed to unminimize main_window");
    if (!windows_.secondary->unminimize()) log::warn(log::Base, "failed to unminimize secondary_window");
}

void LinkHandler::emitNotice(QLatin1String event, QLatin1String text, const char *failure) {
    if (!emit_(event, QString(text))) log::warn(log::Base, "{}", failure);
}

void LinkHandler::storeAppType(const QString &type) {
    if (!store_->insert(keys::AppType, type)) {
        log::warn(log::Base, "failed to insert app type into store");
        return;
    }
    log::info(log::Base, "Stored app type: {}", type);
}

void LinkHandler::countDownload(const QString &arg) {
    if (arg.isEmpty()) return;  // "k" alone
    const Store::Read id = store_->get(keys::AccountId);
    if (id.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get accountId from store");
        return;
    }
    if (id.status == Store::Status::Absent) {
        log::warn(log::Base, "Account id is empty");
        return;
    }
    const auto account = utf8Text(id.value);
    if (!account) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    const QString countKey = keys::downloadCount(*account);
    const QString dateKey = keys::firstDownloadDate(*account);
    log::print(QStringLiteral("count_account is ") + countKey);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    log::print(QStringLiteral("Today is ") + today);
    if (arg.at(0) != QLatin1Char(wire::DOWNLOAD_DONE)) return;

    const Store::Read count = store_->get(countKey);
    if (count.status == Store::Status::Error) {
        log::warn(log::Base, "failed to get account related count from store");
        return;
    }
    if (count.status == Store::Status::Absent) {
        log::warn(log::Base, "Downloaded count is empty");
        return;
    }
    const auto text = utf8Text(count.value);
    if (!text) {
        log::warn(log::Base, "Value can't be converted to str");
        return;
    }
    bool ok = false;
    const qlonglong n = text->toLongLong(&ok);
    // A 32-bit signed decimal, nothing around it; the next count must fit as well.
    if (!ok || n < INT_MIN || n >= INT_MAX || text->trimmed() != *text) {
        log::warn(log::Base, "Value can't be converted to integer-32");
        return;
    }
    const qlonglong next = n + 1;
    if (!store_->insert(countKey, QString::number(next))) {
        log::warn(log::Base, "failed to insert store");
        return;
    }
    if (next == 1) {
        if (!store_->insert(dateKey, today)) log::warn(log::Base, "failed to insert store");
        log::info(log::Base, "First download of today, set count to 1");
    } else {
        log::info(log::Base, "Set count to {}", next);
    }
}

}  // namespace lumora
