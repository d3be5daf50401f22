#include "app/PageWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWindow>

#include <cmath>

namespace lumora {

PageWindow::PageWindow(const QString &label, QWebEngineProfile *profile, QWidget *parent)
    : QWebEngineView(parent), label_(label) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAcceptDrops(false);  // file drop disabled
    setObjectName(label);
    setWindowTitle(QStringLiteral("LUMORA"));

    auto *page = new QWebEnginePage(profile, this);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    setPage(page);
    setLogicalSize(800, 600);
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
        Q_EMIT closeRequested();
        return;
    }
    event->accept();
    deleteLater();
}

}  // namespace lumora
