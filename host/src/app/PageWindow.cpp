#include "app/PageWindow.h"

#include "bridge/HostObject.h"
#include "logging/Log.h"

#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWindow>

#include <cmath>

namespace lumora {

PageWindow::PageWindow(const QString &label, const QUrl &url, QWebEngineProfile *profile,
                       const CommandTable &commands, const QString &configJson, QWidget *parent)
    : QWebEngineView(parent), label_(label) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(false);  // file drop disabled
    setObjectName(label);
    setWindowTitle(QStringLiteral("LUMORA"));

    auto *page = new QWebEnginePage(profile, this);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setPage(page);

    host_ = new HostObject(commands, CallContext{label, this}, configJson, this);
    // Outside pages (e.g. a sign-in QR page) get no bridge at all.
    channel_ = nullptr;
    if (url.scheme() == QLatin1String("lumora")) {
        channel_ = new QWebChannel(this);
        channel_->registerObject(QStringLiteral("host"), host_);
        page->setWebChannel(channel_);
    }

    setLogicalSize(800, 600);
    load(url);
}

void PageWindow::setLogicalSize(double width, double height) {
    const QSize size(int(std::lround(width)), int(std::lround(height)));
    setFixedSize(size);  // not resizable by the user
}

void PageWindow::centerOnScreen() {
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

bool PageWindow::startDragging() {
    QWindow *w = windowHandle();
    return w && w->startSystemMove();
}

void PageWindow::closeEvent(QCloseEvent *event) {
    if (interceptClose_) {
        event->ignore();
        host_->sendEvent(QStringLiteral("window.closeRequested"), QStringLiteral("null"));
        return;
    }
    event->accept();
    deleteLater();
}

void installBridgeScripts(QWebEngineProfile *profile) {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly)) {
        log::error(log::Base, "qwebchannel.js is missing; pages cannot reach the host");
        return;
    }
    QWebEngineScript script;
    script.setName(QStringLiteral("lumora-bridge"));
    script.setSourceCode(QString::fromUtf8(file.readAll()));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile->scripts()->insert(script);
}

}  // namespace lumora
