#include "bridge/PageApi.h"

#include "app/PageWindow.h"
#include "app/WindowHandle.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/PageDesktop.h"
#include "bridge/PageDialogs.h"
#include "bridge/PageEvents.h"
#include "bridge/PageFiles.h"
#include "bridge/PageGestures.h"
#include "bridge/PageHttp.h"
#include "bridge/PageWindows.h"
#include "contract/Contract.h"
#include "events/EventBus.h"

#include <QObject>

namespace lumora {

namespace {

// Operations on the calling page's own window; they run on the UI thread.
void addWindowOps(CommandTable &t) {
    auto op = [&t](QLatin1String name, auto fn) {
        t.add(name, [fn](const QJsonObject &args, const CallContext &ctx, Reply reply) {
            if (!ctx.window) return reply(fail(QStringLiteral("gone"), QStringLiteral("window is gone")));
            fn(*ctx.window, args, reply);
        });
    };
    op(commands::WindowSetSize, [](PageWindow &w, const QJsonObject &o, Reply reply) {
        Args a(o);
        const double width = a.number("width"), height = a.number("height");
        if (!a.ok()) return reply(a.failure());
        if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
            return reply(
                fail(QStringLiteral("invalid_args"), QStringLiteral("invalid args: size out of range")));
        w.setLogicalSize(width, height);
        reply(done());
    });
    // A page centres its window unless the user has put the window somewhere:
    // then it goes back there, as long as it fits there whole.
    op(commands::WindowCenter, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.place();
        reply(done());
    });
    op(commands::WindowHide, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.hide();
        reply(done());
    });
    op(commands::WindowShow, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.show();
        reply(done());
    });
    op(commands::WindowReveal, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.reveal();
        reply(done());
    });
    op(commands::WindowMinimize, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.showMinimized();
        reply(done());
    });
    op(commands::WindowUnminimize, [](PageWindow &w, const QJsonObject &, Reply reply) {
        windowops::unminimize(w);
        reply(done());
    });
    op(commands::WindowIsVisible,
       [](PageWindow &w, const QJsonObject &, Reply reply) { reply(QJsonValue(w.isVisible())); });
    op(commands::WindowSetAlwaysOnTop, [](PageWindow &w, const QJsonObject &o, Reply reply) {
        Args a(o);
        const bool on = a.boolean("value");
        if (!a.ok()) return reply(a.failure());
        const bool visible = w.isVisible();
        w.setWindowFlag(Qt::WindowStaysOnTopHint, on);  // re-creates the native window hidden
        if (visible) w.show();
        reply(done());
    });
    // The system says nothing of why it could not start a move: nor does the answer.
    op(commands::WindowStartDragging, [](PageWindow &w, const QJsonObject &, Reply reply) {
        reply(w.startDragging() ? done() : CommandResult(fail(QStringLiteral("failed"), QString())));
    });
    op(commands::WindowInterceptClose, [](PageWindow &w, const QJsonObject &o, Reply reply) {
        Args a(o);
        const bool on = a.boolean("value");
        if (!a.ok()) return reply(a.failure());
        w.setInterceptClose(on);
        reply(done());
    });
    op(commands::WindowInterceptShow, [](PageWindow &w, const QJsonObject &o, Reply reply) {
        Args a(o);
        const bool on = a.boolean("value");
        if (!a.ok()) return reply(a.failure());
        w.setInterceptShow(on);
        reply(done());
    });
    op(commands::WindowReadyToShow, [](PageWindow &w, const QJsonObject &, Reply reply) {
        w.readyToShow();
        reply(done());
    });
    op(commands::WindowClose, [](PageWindow &w, const QJsonObject &, Reply reply) {
        reply(done());
        w.close();
    });
}

}  // namespace

void registerPageApi(CommandTable &table, WindowSet &windows, Executor &files, PageGrants &grants,
                     const HttpScope &http) {
    addWindowOps(table);
    addLabelledWindows(table, windows);
    addEvents(table, EventBus::emitter());
    // The pages' HTTP transport lives as long as the windows do.
    addHttp(table, *new QObject(&windows), http);
    addFiles(table, files, grants);
    addDialogs(table, qtDialogs(), grants);
    // Watching from now on: the user's presses allow what leaves the program.
    PageGestures::instance();
    addDesktop(table, systemUrlOpener(), userGestures());
}

}  // namespace lumora
