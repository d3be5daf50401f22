#include "app/WindowSet.h"

#include "app/AssetScheme.h"
#include "app/PageWindow.h"

#include <QCoreApplication>

namespace lumora {

WindowSet::WindowSet(QWebEngineProfile *profile, std::shared_ptr<Store> store)
    : profile_(profile), places_(std::move(store)) {}

QUrl WindowSet::pageUrl(const QString &route) {
    QUrl url;
    url.setScheme(QString::fromLatin1(AssetScheme::Scheme));
    url.setHost(QStringLiteral("localhost"));
    url.setPath(route);
    return url;
}

void WindowSet::build() {
    for (const windows::Declared &d : windows::All) open(d.label, pageUrl(d.start))->rememberPlaces(&places_);
}

PageWindow *WindowSet::open(const QString &label, const QUrl &url) {
    auto *w = new PageWindow(label, profile_);
    track(w);
    w->keepTo(url);
    // Receivers connected directly finish here before loading starts, so what they attach is in
    // place for the first document.
    Q_EMIT opened(w, url);
    w->load(url);
    return w;
}

PageWindow *WindowSet::find(const QString &label) const {
    for (const auto &w : windows_)
        if (w && w->label() == label) return w;
    return nullptr;
}

void WindowSet::destroyAll() {
    // Emptying the list and disconnecting first keeps the destroyed handler from running, so no
    // quit() is requested here.
    const auto windows = std::exchange(windows_, {});
    for (const QPointer<PageWindow> &w : windows) {
        if (!w) continue;
        w->disconnect(this);
        delete w.data();
    }
}

void WindowSet::track(PageWindow *w) {
    windows_.emplace_back(w);
    connect(w, &QObject::destroyed, this, [this] {
        // QPointers clear themselves; quit once none is left.
        std::erase_if(windows_, [](const QPointer<PageWindow> &p) { return p.isNull(); });
        if (windows_.empty()) QCoreApplication::quit();
    });
}

}  // namespace lumora
