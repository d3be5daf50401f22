#pragma once

#include "bridge/CommandTable.h"

#include <QObject>
#include <QString>

namespace lumora {

// The object a page sees on its web channel as `host`. Every request is
// call(id, name, argsJson), answered once by replied(id, ok, resultJson);
// events (bus events and this window's own) arrive through event(name, json).
class HostObject : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString config READ config CONSTANT)
public:
    HostObject(const CommandTable &table, CallContext ctx, QString configJson, QObject *parent = nullptr);

    QString label() const { return ctx_.windowLabel; }
    // The signal below is the page's name for events; QObject's own event()
    // handler stays reachable beside it.
    using QObject::event;
    // The pages' configuration; nothing for a document that is not ours.
    QString config() const;

    // Sends an event to this page only, if the window still shows one of our
    // pages.
    void sendEvent(const QString &name, const QString &payloadJson);

public Q_SLOTS:
    void call(int id, const QString &name, const QString &argsJson);

Q_SIGNALS:
    void replied(int id, bool ok, const QString &resultJson);
    void event(const QString &name, const QString &payloadJson);

private:
    bool ownPage() const;

    const CommandTable &table_;
    CallContext ctx_;
    QString config_;
};

}  // namespace lumora
