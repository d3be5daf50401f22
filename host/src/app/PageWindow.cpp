#include "app/PageWindow.h"

#include "app/AppIcon.h"
#include "app/AssetScheme.h"
#include "app/PageWindowPlace.h"
#include "app/WindowHandle.h"
#include "logging/Log.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHideEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWindow>

namespace lumora {

namespace {

constexpr int MaxCrashesPerMinute = 3;

// Addresses in the host log lose their query and fragment: they may carry
// tokens.
QString withoutQueries(QString text) {
    static const QRegularExpression address(
        QStringLiteral(R"(([a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)"));
    return text.replace(address, QStringLiteral("\\1"));
}

bool isOwnAddress(const QUrl &url) {
    return url.scheme() == QLatin1String(AssetScheme::Scheme) && url.host() == QLatin1String("localhost");
}

// Sends the page's console to the host log, scope "page": messages at debug,
// warnings and errors at info (a page's trouble is not the host's). Keeps
// the window's main frame where it was opened (see PageWindow::keepTo).
class Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile *profile, QString label, QObject *parent)
        : QWebEnginePage(profile, parent), label_(std::move(label)) {}

    // Unset applies until keepTo is called; after that, Ours admits only the program's own
    // addresses and Outside only foreign ones.
    enum class Home { Unset, Ours, Outside };
    Home home = Home::Unset;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override {
        // Frames inside a page get no bridge; only the window's own document matters.
        if (!isMainFrame || home == Home::Unset) return true;
        const bool own = isOwnAddress(url);
        if (home == Home::Ours ? own : !own) return true;
        const QString shown = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        // Only a clicked http or https link goes to the system browser. A script's redirect, or a
        // link with another scheme, falls through to the refusal below.
        if (home == Home::Ours && type == NavigationTypeLinkClicked &&
            (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
            log::info(log::Base, "window {}: link to {} opened in the system browser", label_, shown);
            QDesktopServices::openUrl(url);
            return false;
        }
        log::warn(log::Base, "window {}: navigation to {} refused", label_, shown);
        return false;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override {
        // The source is a single address and can be parsed as one; the message is free text, so it
        // goes through the pattern instead.
        const QString where =
            QUrl(source).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        const QString text = withoutQueries(message);
        if (level == InfoMessageLevel)
            log::debug(log::Commands, "[page] {}: {} ({}:{})", label_, text, where, line);
        else
            log::info(log::Commands, "[page] {}: {} ({}:{})", label_, text, where, line);
    }

private:
    QString label_;
};

const char *describe(QWebEnginePage::RenderProcessTerminationStatus status) {
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return "ended";
    case QWebEnginePage::AbnormalTerminationStatus: return "ended abnormally";
    case QWebEnginePage::CrashedTerminationStatus: return "crashed";
    case QWebEnginePage::KilledTerminationStatus: return "was killed";
    }
    return "ended";
}

}  // namespace

PageWindow::PageWindow(const QString &label, QWebEngineProfile *profile, QWidget *parent)
    : QWebEngineView(parent), label_(label) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(label);
    setWindowTitle(QStringLiteral("LUMORA"));
    setWindowIcon(applicationIcon());

    auto *page = new Page(profile, label, this);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setPage(page);
    connect(page, &QWebEnginePage::renderProcessTerminated, this, &PageWindow::rendererEnded);
    connect(page, &QWebEnginePage::urlChanged, this, &PageWindow::pageChanged);
    connect(page, &QWebEnginePage::loadFinished, this, &PageWindow::pageChanged);
    placeKeeper_ = new PlaceKeeper(*this, label);
    setLogicalSize(800, 600);
    heldShow_.setSingleShot(true);
    heldShow_.setInterval(ShowWaitMs);
    connect(&heldShow_, &QTimer::timeout, this, [this] {
        log::info(log::Base, "window {}: the page did not lay the window out within {} ms; showing it",
                  label_, ShowWaitMs);
        reveal();
    });
}

void PageWindow::setInterceptShow(bool on) {
    interceptShow_ = on;
    if (!on && heldShow_.isActive()) reveal();
    // The page is up; the native window the first show needs is made a while
    // later, away from start-up and from the show itself.
    if (on) QTimer::singleShot(PrepareDelayMs, this, [this] { prepareNativeWindow(); });
}

void PageWindow::prepareNativeWindow() {
    if (!isVisible() && !testAttribute(Qt::WA_WState_Created)) create();
}

void PageWindow::requestShow() {
    // Only our pages reach setInterceptShow (through the bridge).
    if (isVisible() || !interceptShow_) {
        reveal();
        return;
    }
    if (heldShow_.isActive()) return;  // the page has been asked already
    heldShow_.start();
    Q_EMIT showRequested();
    // While the page answers: the window's first show would make it.
    prepareNativeWindow();
}

void PageWindow::readyToShow() {
    if (heldShow_.isActive()) reveal();
}

void PageWindow::reveal() {
    heldShow_.stop();
    windowops::reveal(*this);
}

void PageWindow::setVisible(bool visible) {
    if (!visible) heldShow_.stop();
    QWebEngineView::setVisible(visible);
}

void PageWindow::keepTo(const QUrl &home) {
    // The cast is unchecked, so a page of another class must never be set on this view.
    static_cast<Page *>(page())->home = isOwnAddress(home) ? Page::Home::Ours : Page::Home::Outside;
}

bool PageWindow::showsOwnPage() const {
    // Both conditions are needed: before anything has loaded url() is empty, and the answer is
    // false even for a window kept to our pages.
    return static_cast<Page *>(page())->home == Page::Home::Ours && isOwnAddress(url());
}

void PageWindow::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    // Without its renderer the window stays blank, and the page can neither
    // be used nor hide its window: load it again where it was.
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    // url() is still empty when the renderer dies before the first page arrives; the requested
    // address then tells what to load.
    const QUrl at = url().isEmpty() ? page()->requestedUrl() : url();
    const QString shown = at.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // The minute starts at the first crash counted and does not slide. Crashes at 0, 10 and 20
    // seconds each reload, a fourth at 30 does not, and one at 61 starts a new count.
    if (!crashWindow_.isValid() || crashWindow_.hasExpired(60000)) {
        crashWindow_.start();
        recentCrashes_ = 0;
    }
    if (++recentCrashes_ > MaxCrashesPerMinute) {
        log::error(log::Base, "window {}: the page's renderer {} again (exit code {}); not reloading {}",
                   label_, describe(status), exitCode, shown);
        return;
    }
    log::warn(log::Base, "window {}: the page's renderer {} (exit code {}); reloading {}", label_,
              describe(status), exitCode, shown);
    // Not from inside the signal: the page is still tearing its renderer down.
    QTimer::singleShot(0, this, [this, at] { load(at); });
}

void PageWindow::setLogicalSize(double width, double height) {
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const placement::Fitted fitted =
        placement::fit(QSizeF(width, height), screen ? screen->availableGeometry() : QRect());
    setFixedSize(fitted.size);  // not resizable by the user
    if (!qFuzzyCompare(zoomFactor(), fitted.zoom)) setZoomFactor(fitted.zoom);
    placeKeeper_->keepInside();
}

void PageWindow::centerOnScreen() { placeKeeper_->centre(); }

void PageWindow::place() { placeKeeper_->place(); }

void PageWindow::rememberPlaces(WindowPlaces *places) { placeKeeper_->setPlaces(places); }

bool PageWindow::startDragging() {
    // There is no window handle until the native window has been created; the result is then
    // false.
    QWindow *w = windowHandle();
    return w && w->startSystemMove();
}

void PageWindow::closeEvent(QCloseEvent *event) {
    // An intercepted close leaves the window open and alive, and whoever receives closeRequested
    // decides what happens next.
    if (interceptClose_) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    event->accept();
    // Deletion waits for the event loop because this object is still handling its own close event.
    deleteLater();
}

void PageWindow::hideEvent(QHideEvent *event) {
    QWebEngineView::hideEvent(event);
    // Hiding changes no address and loads nothing, so the signal has to be sent by hand for
    // listeners such as HeapTrim.
    Q_EMIT pageChanged();
}

}  // namespace lumora
