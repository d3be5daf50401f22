#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

namespace lumora {

class PlaceKeeper;
class WindowPlaces;

// One labelled, undecorated window showing a page. What the page may reach
// of the host is attached from outside (the bridge, when the window opens).
// A page whose renderer process dies is loaded again where it was; what the
// page writes to its console goes to the host log.
class PageWindow : public QWebEngineView {
    Q_OBJECT
public:
    PageWindow(const QString &label, QWebEngineProfile *profile, QWidget *parent = nullptr);

    QString label() const { return label_; }

    // The page the window is opened on decides where it may go: a window on
    // one of our pages stays on our scheme (a link the user clicks to a web
    // address opens in the system browser; anything else is refused), and a
    // window on an outside address never comes to our pages. Call before
    // loading `home`.
    void keepTo(const QUrl &home);
    // The window's page is one of ours (and it was opened on ours).
    bool showsOwnPage() const;

    // While set, a close request raises closeRequested() instead of closing
    // the window.
    void setInterceptClose(bool on) { interceptClose_ = on; }

    // While set, a show from outside (requestShow) of the hidden window is
    // held for its page: showRequested() asks the page to lay the window out
    // for the page it is on or switching to, and the show goes ahead when the
    // page answers (readyToShow), so the first frame on screen has the page's
    // size. Without an answer within ShowWaitMs the window is shown as it is.
    void setInterceptShow(bool on);
    static constexpr int ShowWaitMs = 150;
    // After a page intercepts shows, the hidden window's native window is
    // made this much later (on a first show it costs tens of milliseconds).
    static constexpr int PrepareDelayMs = 2000;
    // Shows, un-minimises and focuses the window: at once when it is visible
    // or its page does not intercept shows, else once its page has laid it out.
    void requestShow();
    // The page's answer to showRequested(): a held show goes ahead; nothing
    // when none is held (it was hidden meanwhile, or shown after the wait).
    void readyToShow();
    // Shows, un-minimises and focuses the window now; a held show ends here.
    void reveal();
    // A show is waiting for the page.
    bool showHeld() const { return heldShow_.isActive(); }
    // A hide also drops a held show: the add-in's hide after its show wins.
    void setVisible(bool visible) override;

    // Logical size; the window stays non-resizable. A size larger than the
    // screen's available area is shrunk to fit it (the page is zoomed out by
    // as much, so its layout keeps the size it asked for). The window then
    // goes back where the user put it if it fits there, and is placed again
    // (see place()) if it would reach past the area where it is.
    void setLogicalSize(double width, double height);
    void centerOnScreen();
    // Where the user last put the window, if it fits there whole; otherwise
    // centred on its screen. Without remembered places: centred.
    void place();
    // Moves the user makes (by the window manager or any other program) are
    // remembered in `places` under this window's label.
    void rememberPlaces(WindowPlaces *places);
    bool startDragging();

Q_SIGNALS:
    // A close request the page decides about (see setInterceptClose).
    void closeRequested();
    // A show is held (see setInterceptShow): the page lays the window out, then answers readyToShow().
    void showRequested();
    // What the window shows changed: a document finished loading, the page
    // moved to another address (its own routes included), or the window was
    // hidden. What the old content held in the engine is released by then.
    void pageChanged();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    // Makes the native window of a hidden window that has none yet.
    void prepareNativeWindow();

    QString label_;
    bool interceptClose_ = false;
    bool interceptShow_ = false;
    QTimer heldShow_;
    PlaceKeeper *placeKeeper_;  // a child of the window
    // Renderer deaths in the current minute: a page that keeps killing its
    // renderer is not reloaded for ever.
    int recentCrashes_ = 0;
    QElapsedTimer crashWindow_;
};

}  // namespace lumora
