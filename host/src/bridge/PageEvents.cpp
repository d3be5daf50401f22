/*
 * Registers the command that lets a page put an event on the host's bus. The arguments are checked
 * first, then the event name, and `emit` is called last, so a request refused at either check
 * sends nothing.
 */
#include "bridge/PageEvents.h"

#include "bridge/CommandTable.h"
#include "contract/Contract.h"
#include "events/HostEvents.h"
#include "logging/Log.h"

namespace lumora {

void addEvents(CommandTable &t, EmitEvent emit) {
    t.add(commands::EventEmit,
          [emit = std::move(emit)](const QJsonObject &o, const CallContext &ctx, Reply reply) {
              Args a(o);
              const QString event = a.text("event");
              // Read without the argument check: a request with no `payload` passes an undefined
              // QJsonValue on to `emit`.
              const QJsonValue payload = o.value(QStringLiteral("payload"));
              if (!a.ok()) return reply(a.failure());
              if (!events::fromPages(event)) {
                  log::warn(log::Commands, "event.emit of {} refused in {}: not a page event",
                            event.left(100), ctx.windowLabel);
                  return reply(
                      fail(QStringLiteral("refused"),
                           QStringLiteral("refused: pages may emit only %1").arg(events::pageEventList())));
              }
              if (!emit(event, payload))
                  return reply(fail(QStringLiteral("event"), QStringLiteral("failed to emit event")));
              reply(done());
          });
}

}  // namespace lumora
