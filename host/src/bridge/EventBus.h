#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

namespace lumora {

// The application-wide event bus: every page listens on it. The host emits
// its events here and pages pass events to each other through it.
// Fire-and-forget; emit() may be called from any thread.
class EventBus : public QObject {
    Q_OBJECT
public:
    // Lives on the thread that creates it (the UI thread).
    static EventBus &instance();

    // False only when the bus cannot take events (the application is ending).
    bool emitAll(const QString &event, const QJsonValue &payload);

Q_SIGNALS:
    // Delivered on the UI thread; payload is JSON text.
    void delivered(const QString &event, const QString &payloadJson);
};

QString toJsonText(const QJsonValue &value);

}  // namespace lumora
