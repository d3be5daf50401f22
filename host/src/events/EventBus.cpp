#include "events/EventBus.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace lumora {

EventBus &EventBus::instance() {
    static EventBus *bus = new EventBus();  // lives until the process ends
    return *bus;
}

bool EventBus::emitAll(const QString &event, const QJsonValue &payload) {
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return false;
    // Qt queues the signal to every listener living on another thread.
    Q_EMIT delivered(event, toJsonText(payload));
    return true;
}

EmitEvent EventBus::emitter() {
    return [](const QString &event, const QJsonValue &payload) { return instance().emitAll(event, payload); };
}

QString toJsonText(const QJsonValue &value) {
    // QJsonDocument only holds objects and arrays: wrap, then strip.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace lumora
