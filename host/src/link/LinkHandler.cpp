#include "link/LinkHandler.h"

#include "account/Keychain.h"
#include "logging/Log.h"
#include "store/Store.h"

#include <QDate>
#include <QJsonObject>
#include <QThread>

#include <climits>

namespace lumora {

LinkHandler::LinkHandler(QueueReceiver inbound, QueueSender outbound, std::shared_ptr<Store> store,
                         Windows windows, Keychain &keychain, QString accountBase, EmitEvent emit)
    : inbound_(std::move(inbound)), outbound_(outbound), store_(store), windows_(std::move(windows)),
      keychain_(keychain), emit_(emit),
      account_(store, std::move(outbound), keychain, std::move(accountBase), emit) {}

LinkHandler::~LinkHandler() { stop(); }

void LinkHandler::start() {
    thread_ = QThread::create([this] {
        while (auto message = inbound_.receive()) handle(*message);
    });
    thread_->setObjectName(QStringLiteral("link-handler"));
    thread_->start();
}

void LinkHandler::stop() {
    if (!thread_) return;
    // A reaction may be waiting on the UI thread, which no longer runs at
    // shutdown; do not wait for it forever.
    if (thread_->wait(2000)) delete thread_;
    thread_ = nullptr;
}

void LinkHandler::handle(const QString &message) {
    if (message.isEmpty()) return;
    // The first character, whole (a surrogate pair counts as one).
    const int firstLen = message.at(0).isHighSurrogate() && message.size() > 1 ? 2 : 1;
    const QString first = message.left(firstLen);
    const QString rest = message.mid(firstLen);
    if (first.size() != 1) return;  // no command is outside the basic plane
    switch (first.at(0).unicode()) {
    case '0': show(rest); break;
    case '1': hideAll(); break;
    case '2': quit(); break;
    case '3': account_.loginStatus(); break;
    case '4': signOut(); break;
    case '5': setLanguage(rest); break;
    case '6': getStore(rest); break;
    case '8': minimize(); break;
    case '9': restore(); break;
    case 'a':
        emitNotice("confirm_download", "The material is successfully inserted into powerpoint",
                   "failed to emit the signal of confirming download");
        break;
    case 'w':
        emitNotice("wait_previous_download", "Previous download not finished yet, please wait a second.",
                   "failed to emit the signal of confirming download");
        break;
    case 's':
        emitNotice("select_slide", "Please select a slide to continue the download",
                   "failed to emit the signal of confirming download");
        break;
    case 'U': emitNotice("show_profile_window", "P1", "failed to open account display window"); break;
    case 'T': storeAppType(rest); break;
    case 'k': countDownload(rest); break;
    default: break;  // "7" and everything else: no reaction
    }
}

void LinkHandler::show(const QString &arg) {
    // Only the selector character counts; later ones are ignored.
    QString selector;
    if (!arg.isEmpty()) selector = arg.left(arg.at(0).isHighSurrogate() && arg.size() > 1 ? 2 : 1);
    WindowControl *w = nullptr;
    if (selector.isEmpty() || selector == QLatin1String("0")) {
        log::info(log::Ipc, "Show the main window");
        w = windows_.main.get();
    } else if (selector == QLatin1String("1")) {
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
}

void LinkHandler::setLanguage(const QString &arg) {
    if (arg != QLatin1String("zh") && arg != QLatin1String("en")) return;
    if (!store_->insert(QStringLiteral("lang"), arg)) {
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
    const bool secret = key == QLatin1String("token");
    if (secret)
        log::info(log::Base, "Get {} from store: ", key);
    else
        log::info(log::Base, "Get {} from store: {}", key, *value);
    // The link client adds the direction prefix: the add-in reads "0" + value.
    if (!outbound_.send(*value, secret)) log::warn(log::Base, "Signal sent error");
}

void LinkHandler::signOut() {
    const Store::Read account = store_->get(QStringLiteral("email_or_phone"));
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
    if (!store_->remove(QStringLiteral("token"))) log::warn(log::Base, "failed to remove token");
    if (!store_->remove(QStringLiteral("email_or_phone")))
        log::warn(log::Base, "failed to remove email_or_phone");
    if (outbound_.send(QStringLiteral("40")))
        log::info(log::Base, "Logout signal sent success!");
    else
        log::warn(log::Base, "signal sent fail");
    account_.emitLogout();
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

void LinkHandler::emitNotice(const char *event, const char *text, const char *failure) {
    if (!emit_(QString::fromLatin1(event), QString::fromLatin1(text))) log::warn(log::Base, "{}", failure);
}

void LinkHandler::storeAppType(const QString &type) {
    if (!store_->insert(QStringLiteral("app_type"), type)) {
        log::warn(log::Base, "failed to insert app type into store");
        return;
    }
    log::info(log::Base, "Stored app type: {}", type);
}

void LinkHandler::countDownload(const QString &arg) {
    if (arg.isEmpty()) return;  // "k" alone
    const Store::Read id = store_->get(QStringLiteral("accountId"));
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
    const QString countKey = QStringLiteral("downloaded_count-") + *account;
    const QString dateKey = QStringLiteral("first_download_date-") + *account;
    log::print(QStringLiteral("count_account is ") + countKey);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    log::print(QStringLiteral("Today is ") + today);
    if (arg.at(0) != QLatin1Char('1')) return;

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
    // A 32-bit signed decimal; the next count must fit as well.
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
