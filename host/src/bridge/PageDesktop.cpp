#include "bridge/PageDesktop.h"

#include "bridge/CommandTable.h"
#include "contract/Contract.h"
#include "logging/Log.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace lumora {

namespace {

// Only web and mail addresses leave the application: a page must never be
// able to make the system open a local file or start a program.
bool mayOpen(const QUrl &url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

}  // namespace

UrlOpener systemUrlOpener() {
    return [](const QUrl &url) { return QDesktopServices::openUrl(url); };
}

void addDesktop(CommandTable &t, UrlOpener open) {
    t.add(commands::ClipboardReadText, [](const QJsonObject &, const CallContext &, Reply reply) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) return reply(false, QStringLiteral("no clipboard"));
        reply(true, clipboard->text());
    });

    t.add(commands::ClipboardWriteText, [](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString text = a.text("text");
        if (!a.ok()) return reply(false, a.error());
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!clipboard) return reply(false, QStringLiteral("no clipboard"));
        clipboard->setText(text);
        reply(true, QJsonValue::Null);
    });

    t.add(commands::ShellOpen,
          [open = std::move(open)](const QJsonObject &o, const CallContext &, Reply reply) {
              Args a(o);
              const QString text = a.text("url");
              if (!a.ok()) return reply(false, a.error());
              const QUrl url(text, QUrl::StrictMode);
              if (!mayOpen(url))
                  return reply(
                      false, QStringLiteral("url not allowed: only http://, https:// and mailto: addresses"));
              if (!open(url)) {
                  log::warn(log::Commands, "shell.open: the system could not open {}",
                            url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo));
                  return reply(false, QStringLiteral("the system could not open the address"));
              }
              reply(true, QJsonValue::Null);
          });
}

}  // namespace lumora
