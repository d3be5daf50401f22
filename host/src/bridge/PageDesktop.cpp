/*
 * Lets a page read the clipboard, write it and hand an address to the system. The opener and the
 * press check come in as functions, so the handlers do not depend on QDesktopServices or
 * PageGestures. Reading and opening take a user press before they touch the system; writing takes
 * none. Each refusal replies and returns, so a handler answers once on every path.
 */
#include "bridge/PageDesktop.h"

#include "app/PageWindow.h"
#include "bridge/CommandTable.h"
#include "bridge/PageGestures.h"
#include "contract/Contract.h"
#include "logging/Log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrlQuery>

namespace lumora {

namespace {

// Only web and mail addresses leave the application: a page must never be
// able to make the system open a local file or start a program. A mail
// address carries only a subject and a body: mail programs read other
// fields ("attach", "cc", ...) as orders.
bool mayOpen(const QUrl &url) {
    if (!url.isValid()) return false;
    // The scheme picks the rule: mailto is judged by its recipient and fields, everything else
    // must be a web address with a host. A file address matches neither and ends in false at the
    // last line.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) {
        // The path of a mail address is its recipient, so "mailto:?subject=x" is refused.
        if (url.path().isEmpty()) return false;
        for (const auto &[key, value] : QUrlQuery(url).queryItems()) {
            // Field names are compared in lower case: with "?Subject=Hi&CC=x" the first field
            // passes and the second refuses the whole address.
            const QString k = key.toLower();
            if (k != QLatin1String("subject") && k != QLatin1String("body")) return false;
        }
        return true;
    }
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

Error noGesture() {
    return fail(QStringLiteral("refused"),
                QStringLiteral("refused: only right after the user clicks or types in the page"));
}

}  // namespace

TakeGesture userGestures() {
    // A call without a live window is refused without asking PageGestures.
    return
        [](const CallContext &ctx) { return ctx.window && PageGestures::instance().take(ctx.window.data()); };
}

UrlOpener systemUrlOpener() {
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void addDesktop(CommandTable &t, UrlOpener open, TakeGesture takeGesture) {
    // What another program copied (a password, a key) is the page's only
    // when the user asked for it there.
    t.add(
        commands::ClipboardReadText, [takeGesture](const QJsonObject &, const CallContext &ctx, Reply reply) {
            // The press is taken before the clipboard is looked up, so it is spent even when the
            // answer is "no clipboard".
            if (!takeGesture(ctx)) {
                log::warn(log::Commands, "clipboard.readText refused in {}: no user action", ctx.windowLabel);
                return reply(noGesture());
            }
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (!clipboard) return reply(fail(QStringLiteral("unavailable"), QStringLiteral("no clipboard")));
            reply(QJsonValue(clipboard->text()));
        });

    t.add(commands::ClipboardWriteText, [](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString text = a.text("text");
        if (!a.ok()) return reply(a.failure());
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) return reply(fail(QStringLiteral("unavailable"), QStringLiteral("no clipboard")));
        clipboard->setText(text);
        reply(done());
    });

    t.add(commands::ShellOpen, [open = std::move(open), takeGesture](const QJsonObject &o,
                                                                     const CallContext &ctx, Reply reply) {
        Args a(o);
        const QString text = a.text("url");
        if (!a.ok()) return reply(a.failure());
        // Strict parsing makes a malformed address invalid instead of repairing it, and mayOpen
        // then refuses it.
        const QUrl url(text, QUrl::StrictMode);
        if (!mayOpen(url))
            return reply(fail(QStringLiteral("refused"),
                              QStringLiteral("url not allowed: only http://, https:// and mailto: addresses "
                                             "(with a subject and a body at most)")));
        // The press is taken only after the address has passed, so a refused address does not use
        // it up. An address the system then fails to open does.
        if (!takeGesture(ctx)) {
            log::warn(log::Commands, "shell.open refused in {}: no user action", ctx.windowLabel);
            return reply(noGesture());
        }
        if (!open(url)) {
            // The logged address goes without its query and user info, which can hold a mail's
            // body or a password.
            log::warn(log::Commands, "shell.open: the system could not open {}",
                      url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
            return reply(
                fail(QStringLiteral("failed"), QStringLiteral("the system could not open the address")));
        }
        reply(done());
    });
}

}  // namespace lumora
