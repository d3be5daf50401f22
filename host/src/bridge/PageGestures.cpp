/*
 * Remembers the latest press per owning window and lets a caller spend it once. An
 * application-wide event filter stamps the window, and take() uses that stamp up. The filter lets
 * every event through, and the map has no lock, so both run on the UI thread.
 */
#include "bridge/PageGestures.h"

#include <QApplication>
#include <QKeyEvent>

namespace lumora {

namespace {

// The window a press belongs to: the top-level widget, or, for a dialog,
// the window that opened it.
QWidget *ownerWindow(QWidget *w) {
    QWidget *top = w->window();
    while (top && top->parentWidget() && (top->windowType() == Qt::Dialog || top->isModal()))
        top = top->parentWidget()->window();
    return top;
}

bool isPress(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: return true;
    // A held key keeps sending presses without a new action, so its repeats don't renew the stamp.
    case QEvent::KeyPress: return !static_cast<const QKeyEvent *>(event)->isAutoRepeat();
    default: return false;
    }
}

}  // namespace

PageGestures::PageGestures() { qApp->installEventFilter(this); }

PageGestures &PageGestures::instance() {
    static PageGestures *gestures = new PageGestures();  // lives as long as the application
    return *gestures;
}

bool PageGestures::eventFilter(QObject *watched, QEvent *event) {
    if (isPress(event) && watched->isWidgetType()) {
        if (QWidget *window = ownerWindow(static_cast<QWidget *>(watched))) {
            Press &p = presses_[window];
            p.window = window;
            p.at.start();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PageGestures::take(QWidget *window) {
    // Keys are raw addresses, which a new window may reuse; the QPointer is null once the old
    // window is gone.
    for (auto it = presses_.begin(); it != presses_.end();)
        it = it->second.window ? std::next(it) : presses_.erase(it);  // windows gone
    auto it = window ? presses_.find(window) : presses_.end();
    if (it == presses_.end()) return false;
    const bool fresh = it->second.at.isValid() && !it->second.at.hasExpired(LifetimeMs);
    // Erased whether fresh or not: after 6 s the answer is false and the entry is gone too.
    presses_.erase(it);
    return fresh;
}

}  // namespace lumora
