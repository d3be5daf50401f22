/*
 * Turns an event from whichever thread emits it into a queued signal on the bus's own thread, with
 * the payload already written out as JSON text.
 */
#include "bridge/EventBus.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>

namespace lumora {

EventBus &EventBus::instance() {
    static EventBus *bus = new EventBus();  // lives until the process ends
    return *bus;
}

bool EventBus::emitAll(const QString &event, const QJsonValue &payload) {
    if (!QCoreApplication::instance() || QCoreApplication::closingDown()) return false;
    const QString text = toJsonText(payload);
    // Queued even for a caller on the UI thread: true means accepted, and listeners run later.
    return QMetaObject::invokeMethod(
        this, [this, event, text] { Q_EMIT delivered(event, text); }, Qt::QueuedConnection);
}

QString toJsonText(const QJsonValue &value) {
    // QJsonDocument only holds objects and arrays: wrap, then strip.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // For example, "hi" becomes ["hi"], and dropping the first and last byte leaves "hi" with its
    // quotes.
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

}  // namespace lumora
