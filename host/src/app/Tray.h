#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace lumora {

class PageWindow;
class Store;
class StringTable;
class WindowSet;

// What the tray says about the program.
struct TrayStatus {
    bool addinConnected = false;
    bool signedIn = false;
    QString account;   // who is signed in, as the store knows them ("" when unknown)
    QString language;  // the pages' language ("zh", "en")
};

struct TrayTexts {
    QString tooltip;
    QString openMain, settings, help, about, quit;
};

TrayTexts trayTexts(const TrayStatus &status, const StringTable &strings);

// Where the tray opens the main window: the material library for a signed-in
// user, the account page otherwise.
QString mainRouteFor(bool signedIn);

// The program's place on the desktop while its windows are hidden. Where the
// desktop has a tray: an icon whose tooltip says whether a presentation
// program is connected and who is signed in, with a menu that opens the main
// window, settings, help and about, and quits as the add-in's quit does.
// Where it has none, a main window the user hides while no add-in is
// connected ends the program, since nothing else could bring it back.
class Tray : public QObject {
    Q_OBJECT
public:
    // `addinConnected` is kept by the link client's listener.
    Tray(WindowSet &windows, std::shared_ptr<Store> store, const StringTable &strings,
         std::shared_ptr<const std::atomic_bool> addinConnected, std::function<void()> quit);
    ~Tray() override;

    // Shows the icon when the desktop has a tray; otherwise, when asked,
    // watches the main window.
    void install(bool quitWhenHiddenWithoutTray);
    bool shown() const;

    // Any thread: the host's connection to the add-in came up or ended.
    void addinChanged();

    // Opens a window on `route` (loading it there when it shows another
    // page) and brings it to the user.
    void open(const char *label, const QString &route);

    TrayStatus status() const;

private:
    void refresh();
    bool eventFilter(QObject *watched, QEvent *event) override;

    WindowSet &windows_;
    std::shared_ptr<Store> store_;
    const StringTable &strings_;
    std::function<void()> quit_;
    std::shared_ptr<const std::atomic_bool> addinConnected_;
    bool quitting_ = false;
    QSystemTrayIcon *icon_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    QAction *openMain_ = nullptr, *settings_ = nullptr, *help_ = nullptr, *about_ = nullptr,
            *quitAction_ = nullptr;
    QPointer<PageWindow> watchedMain_;
};

}  // namespace lumora
