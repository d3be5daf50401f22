/*
 * Keeps a tray icon and its menu in step with the program's state, or watches the main window for
 * being hidden where there is no tray. No state is cached: status() reads the store and the add-in
 * flag afresh, trayTexts() turns that into wording, and refresh() puts it on the icon and menu.
 * Bus events, add-in changes and the opening of the menu all lead to refresh(). Clicks go through
 * open(), which finds an existing window and never creates one.
 */
#include "app/Tray.h"

#include "app/AppIcon.h"
#include "app/PageWindow.h"
#include "app/StringTable.h"
#include "app/WindowHandle.h"
#include "app/WindowSet.h"
#include "contract/Contract.h"
#include "events/EventBus.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace lumora {

namespace {

// A failed read and a missing key both give an empty string, so callers cannot tell them apart; a
// store error makes the user look signed out.
QString stored(Store &store, QLatin1String key) {
    const auto r = store.read(key);
    return r && r.value() ? QString::fromUtf8(*r.value()) : QString();
}

}  // namespace

TrayTexts trayTexts(const TrayStatus &s, const StringTable &strings) {
    const auto t = [&](const char *key) { return strings.text(s.language, QString::fromLatin1(key)); };
    TrayTexts texts;
    const QString link = t(s.addinConnected ? "tray-addin-connected" : "tray-addin-not-connected");
    QString who;
    if (!s.signedIn)
        who = t("tray-signed-out");
    else if (s.account.isEmpty())
        who = t("tray-signed-in");
    else
        who = strings.text(s.language, QStringLiteral("tray-signed-in-as"), QStringLiteral("account"),
                           s.account);
    // Both parts go in with one arg() call, so a "%1" or "%2" inside an account name stays as it
    // is.
    texts.tooltip = QStringLiteral("LUMORA\n%1\n%2").arg(link, who);
    // This label has to follow the same choice as mainRouteFor(), or the menu would name one page
    // and open another.
    texts.openMain = t(s.signedIn ? "Material Library" : "Account");
    texts.settings = t("Setting");
    texts.help = t("Help");
    texts.about = t("About");
    texts.quit = t("tray-quit");
    return texts;
}

QString mainRouteFor(bool signedIn) {
    return signedIn ? QString(pages::OnlineMaterial) : QString(pages::Account);
}

// The windows and strings are held by reference and must outlive the tray. store and
// addinConnected must not be null, since status() dereferences them unchecked; quit may be empty.
Tray::Tray(WindowSet &windows, std::shared_ptr<Store> store, const StringTable &strings,
           std::shared_ptr<const std::atomic_bool> addinConnected, std::function<void()> quit)
    : windows_(windows), store_(std::move(store)), strings_(strings), quit_(std::move(quit)),
      addinConnected_(std::move(addinConnected)) {}

Tray::~Tray() {
    if (watchedMain_) watchedMain_->removeEventFilter(this);
}

void Tray::install(bool quitWhenHiddenWithoutTray) {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a tray, icon_ and the menu actions stay null from here on, which is why
        // refresh() and shown() test icon_ first.
        if (!quitWhenHiddenWithoutTray) return;
        log::info(log::Base,
                  "the desktop has no tray: hiding the main window without an add-in ends the program");
        watchedMain_ = windows_.find(QString::fromLatin1(WindowSet::Main));
        if (watchedMain_) watchedMain_->installEventFilter(this);
        return;
    }
    // A QMenu can only have a widget as parent, and the tray icon does not take ownership of its
    // context menu, so the tray owns it here.
    menu_ = std::make_unique<QMenu>();
    // The actions start without text; the refresh() before show() fills them in.
    openMain_ = menu_->addAction(QString());
    menu_->addSeparator();
    settings_ = menu_->addAction(QString());
    help_ = menu_->addAction(QString());
    about_ = menu_->addAction(QString());
    menu_->addSeparator();
    quitAction_ = menu_->addAction(QString());
    // The sign-in state is read at the click, so the route is right even if it changed since the
    // menu was built.
    connect(openMain_, &QAction::triggered, this,
            [this] { open(WindowSet::Main, mainRouteFor(status().signedIn)); });
    connect(settings_, &QAction::triggered, this,
            [this] { open(WindowSet::Secondary, QString(pages::Setting)); });
    connect(help_, &QAction::triggered, this, [this] { open(WindowSet::Secondary, QString(pages::Help)); });
    connect(about_, &QAction::triggered, this, [this] { open(WindowSet::Secondary, QString(pages::About)); });
    connect(quitAction_, &QAction::triggered, this, [this] {
        log::info(log::Base, "quit from the tray");
        if (quit_) quit_();
    });
    connect(menu_.get(), &QMenu::aboutToShow, this, &Tray::refresh);

    icon_ = new QSystemTrayIcon(applicationIcon(), this);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) open(WindowSet::Main, mainRouteFor(status().signedIn));
    });
    // Sign-in, sign-out and language changes reach the pages over the bus.
    connect(&EventBus::instance(), &EventBus::delivered, this, &Tray::refresh);
    refresh();
    icon_->show();
}

bool Tray::shown() const { return icon_ && icon_->isVisible(); }

// Queued so that refresh() runs on the tray's own thread, as icons and menus may only be touched
// on the UI thread. The caller returns before the texts change.
void Tray::addinChanged() { QMetaObject::invokeMethod(this, &Tray::refresh, Qt::QueuedConnection); }

TrayStatus Tray::status() const {
    TrayStatus s;
    s.addinConnected = addinConnected_->load();
    // Signed in means only that a token is stored; its validity is not checked here.
    s.signedIn = !stored(*store_, keys::Token).isEmpty();
    s.account = stored(*store_, keys::EmailOrPhone);
    // The account id stands in when no email or phone is stored. If both are empty, trayTexts()
    // uses the wording without a name.
    if (s.account.isEmpty()) s.account = stored(*store_, keys::AccountId);
    s.language = stored(*store_, keys::Language);
    return s;
}

void Tray::refresh() {
    if (!icon_) return;
    const TrayTexts texts = trayTexts(status(), strings_);
    icon_->setToolTip(texts.tooltip);
    openMain_->setText(texts.openMain);
    settings_->setText(texts.settings);
    help_->setText(texts.help);
    about_->setText(texts.about);
    quitAction_->setText(texts.quit);
}

void Tray::open(const char *label, const QString &route) {
    PageWindow *w = windows_.find(QString::fromLatin1(label));
    if (!w) {
        log::warn(log::Base, "no {} window to open", label);
        return;
    }
    // Only the path is compared, so a window already on this route is just revealed and its page
    // keeps its state.
    if (w->url().path() != route) w->load(WindowSet::pageUrl(route));
    windowops::reveal(*w);
}

bool Tray::eventFilter(QObject *watched, QEvent *event) {
    // A hide the page asked for (its close button); the window system's own
    // (minimising) is spontaneous. Changing a window's flags (always on top)
    // hides and shows it again at once, so the window must still be hidden a
    // moment later.
    if (watched == watchedMain_ && event->type() == QEvent::Hide && !event->spontaneous())
        QTimer::singleShot(250, this, [this] {
            // Everything is checked again after the 250 ms: the window may be gone or visible, or
            // an add-in may have connected. With hides at 0 and 100 ms the timers fire at 250 and
            // 350; if the first one quits, quitting_ stops the second.
            if (!watchedMain_ || watchedMain_->isVisible() || addinConnected_->load() || quitting_) return;
            quitting_ = true;
            log::info(log::Base, "main window hidden with no tray and no add-in: ending the program");
            if (quit_) quit_();
        });
    // The hide is only observed, never swallowed, so the window still handles it normally.
    return QObject::eventFilter(watched, event);
}

}  // namespace lumora
