#include "app/WindowSet.h"

#include "app/AssetScheme.h"
#include "app/PageWindow.h"

#include <QCoreApplication>
#include <QUrl>

namespace lumora {

WindowSet::WindowSet(QWebEngineProfile *profile, const CommandTable &commands, QString configJson)
    : profile_(profile), commands_(commands), configJson_(std::move(configJson)) {}

void WindowSet::build() {
    for (const Declared &d : Declaration) {
        QUrl url;
        url.setScheme(QString::fromLatin1(AssetScheme::Scheme));
        url.setHost(QStringLiteral("localhost"));
        url.setPath(QString::fromLatin1(d.route));
        open(QString::fromLatin1(d.label), url);
    }
}

PageWindow *WindowSet::open(const QString &label, const QUrl &url) {
    auto *w = new PageWindow(label, url, profile_, commands_, configJson_);
    track(w);
    return w;
}

PageWindow *WindowSet::find(const QString &label) const {
    for (const auto &w : windows_)
        if (w && w->label() == label) return w;
    return nullptr;
}

void WindowSet::track(PageWindow *w) {
    windows_.emplace_back(w);
    connect(w, &QObject::destroyed, this, [this] {
        // QPointers clear themselves; quit once none is left.
        std::erase_if(windows_, [](const QPointer<PageWindow> &p) { return p.isNull(); });
        bool any = false;
        for (const auto &p : windows_) any = any || !p.isNull();
        if (!any) QCoreApplication::quit();
    });
}

}  // namespace lumora
