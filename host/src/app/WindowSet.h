#pragma once

#include "contract/Contract.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "app/PageWindowPlace.h"

#include <memory>
#include <vector>

class QWebEngineProfile;

namespace lumora {

class PageWindow;
class Store;

// The windows declared in contract/contract.json (lumora::windows: "main"
// on "/4" and "secondary" on "/about"), both 800 x 600, undecorated, hidden
// and not resizable until a page sizes them. Each keeps the place the user
// moves it to, for the run and (with a store) across runs on the same
// screen. Windows that pages open at run time are added here too.
// When the last window has gone, the application quits.
class WindowSet : public QObject {
    Q_OBJECT
public:
    static constexpr const char *Main = windows::Main.label.data();
    static constexpr const char *Secondary = windows::Secondary.label.data();

    explicit WindowSet(QWebEngineProfile *profile, std::shared_ptr<Store> store = nullptr);

    // The address of one of our pages by its route ("/4").
    static QUrl pageUrl(const QString &route);

    // Creates the declared windows (hidden).
    void build();
    // A window opened at run time (e.g. a sign-in page at an outside address).
    PageWindow *open(const QString &label, const QUrl &url);

    PageWindow *find(const QString &label) const;

    // Shut-down: destroys every window (and its page) at once.
    void destroyAll();

Q_SIGNALS:
    // A window was created; its page has not started loading `url` yet.
    void opened(lumora::PageWindow *window, const QUrl &url);

private:
    void track(PageWindow *w);

    QWebEngineProfile *profile_;
    WindowPlaces places_;
    std::vector<QPointer<PageWindow>> windows_;
};

}  // namespace lumora
