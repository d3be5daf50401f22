#pragma once

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

namespace lumora {

// How the host's parts tell pages something: the bus in the program, a
// recorder in tests. False when the event could not be sent.
using EmitEvent = std::function<bool(const QString &event, const QJsonValue &payload)>;

// The application-wide event bus: every page listens on it. The host emits
// its events here and pages pass events to each other through it.
// Fire-and-forget; emitAll() may be called from any thread, and listeners on
// the UI thread receive the event there.
class EventBus : public QObject {
    Q_OBJECT
public:
    static EventBus &instance();

    // False only when the bus cannot take events (the application is ending).
    bool emitAll(const QString &event, const QJsonValue &payload);

    // emitAll as an EmitEvent.
    static EmitEvent emitter();

Q_SIGNALS:
    // The payload as JSON text.
    void delivered(const QString &event, const QString &payloadJson);
};

// Any JSON value as compact text ("null", "\"x\"", "{...}").
QString toJsonText(const QJsonValue &value);

}  // namespace lumora
