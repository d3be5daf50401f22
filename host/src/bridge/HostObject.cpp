#include "bridge/HostObject.h"

#include "app/PageWindow.h"
#include "app/UiThread.h"
#include "events/EventBus.h"
#include "logging/Log.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>

namespace lumora {

HostObject::HostObject(const CommandTable &table, CallContext ctx, QString configJson, QObject *parent)
    : QObject(parent), table_(table), ctx_(std::move(ctx)), config_(std::move(configJson)) {
    connect(&EventBus::instance(), &EventBus::delivered, this, &HostObject::sendEvent);
}

bool HostObject::ownPage() const {
    // Without a window the object is driven directly (tests, fuzzing).
    return !ctx_.window || ctx_.window->showsOwnPage();
}

QString HostObject::config() const {
    // Read by the channel when a document connects: an outside document gets nothing.
    return ownPage() ? config_ : QStringLiteral("{}");
}

void HostObject::sendEvent(const QString &name, const QString &payloadJson) {
    if (!ownPage()) return;  // events may carry the token
    Q_EMIT event(name, payloadJson);
}

void HostObject::call(int id, const QString &name, const QString &argsJson) {
    QPointer<HostObject> self(this);
    auto answered = std::make_shared<std::atomic_bool>(false);
    // The one place a CommandResult becomes the page's reply: the value, or the
    // error's text. Answers may come from any thread, while the window may be
    // going away on the UI thread: only the UI thread looks at `self`, so a
    // window destroyed meanwhile is never touched.
    Reply reply = [self, id, answered](CommandResult answer) {
        if (answered->exchange(true)) return;  // a command answers once
        const bool ok = answer.ok();
        const QString text = toJsonText(pageValue(answer));
        UiThread::post([self, id, ok, text] {
            if (self) Q_EMIT self->replied(id, ok, text);
        });
    };

    // Only our own pages may use the host; a window that navigated elsewhere
    // (or was opened on an outside address) gets nothing.
    if (!ownPage()) {
        log::warn(log::Base, "command {} from an outside page in window {} refused", name, ctx_.windowLabel);
        reply(fail(QStringLiteral("refused"),
                   QStringLiteral("command %1 refused: page is not the application's").arg(name)));
        return;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(argsJson.toUtf8(), &err);
    if (!argsJson.isEmpty() && (err.error != QJsonParseError::NoError || !doc.isObject())) {
        reply(fail(QStringLiteral("invalid_args"), QStringLiteral("invalid args: expected a JSON object")));
        return;
    }
    try {
        table_.dispatch(name, doc.object(), ctx_, reply);
    } catch (const std::exception &e) {
        log::error(log::Base, "command {} failed: {}", name, e.what());
        reply(fail(QStringLiteral("failed"), QStringLiteral("command %1 failed").arg(name)));
    }
}

}  // namespace lumora
