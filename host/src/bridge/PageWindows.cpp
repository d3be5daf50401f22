#include "bridge/PageWindows.h"

#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "contract/Contract.h"
#include "logging/Log.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>

namespace lumora {

namespace {

constexpr double MaxSide = 16384;

bool validLabel(const QString &label) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_:/-]{1,64}$"));
    return re.match(label).hasMatch();
}

// Pages open outside web pages here (QR sign-in pages); our own pages live in
// the declared windows, and nothing else (files, other schemes) is shown.
bool allowedAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

}  // namespace

void addLabelledWindows(CommandTable &t, WindowSet &windows) {
    t.add(commands::WindowsCreate, [&windows](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString label = a.text("label");
        const QString urlText = a.text("url");
        const double width = a.number("width"), height = a.number("height");
        const bool center = a.optBool("center").value_or(false);
        const bool onTop = a.optBool("alwaysOnTop").value_or(false);
        const bool resizable = a.optBool("resizable").value_or(true);
        const auto title = a.optText("title");
        if (!a.ok()) return reply(a.failure());
        if (!validLabel(label))
            return reply(
                fail(QStringLiteral("invalid_args"),
                     QStringLiteral("invalid args: `label` may hold only letters, digits and _ : / -")));
        if (!(width > 0 && height > 0 && width <= MaxSide && height <= MaxSide))
            return reply(
                fail(QStringLiteral("invalid_args"), QStringLiteral("invalid args: size out of range")));
        const QUrl url(urlText, QUrl::StrictMode);
        if (!allowedAddress(url))
            return reply(fail(QStringLiteral("refused"),
                              QStringLiteral("url not allowed: only http:// and https:// addresses")));
        if (windows.find(label))
            return reply(fail(QStringLiteral("exists"),
                              QStringLiteral("a window labelled %1 already exists").arg(label)));

        PageWindow *w = windows.open(label, url);
        // An outside page draws no title bar of its own, so the window gets the
        // system's: the user can see what it is, move it and close it.
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint;
        if (resizable) flags |= Qt::WindowMaximizeButtonHint;
        if (onTop) flags |= Qt::WindowStaysOnTopHint;
        w->setWindowFlags(flags);
        w->setAttribute(Qt::WA_ShowWithoutActivating, false);
        w->setWindowTitle(title.value_or(QCoreApplication::applicationName()));
        w->setLogicalSize(width, height);  // fixed: not resizable
        if (resizable) {
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        if (center) w->centerOnScreen();
        w->show();
        w->raise();
        w->activateWindow();
        log::info(log::Commands, "opened window {}", label);
        reply(done());
    });

    t.add(commands::WindowsExists, [&windows](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString label = a.text("label");
        if (!a.ok()) return reply(a.failure());
        reply(QJsonValue(windows.find(label) != nullptr));
    });

    // Closing goes through the window's close request, so a page that
    // intercepts it still decides; closing an absent window is no error.
    t.add(commands::WindowsClose, [&windows](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString label = a.text("label");
        if (!a.ok()) return reply(a.failure());
        reply(done());
        if (PageWindow *w = windows.find(label)) w->close();
    });
}

}  // namespace lumora
