#pragma once

#include "core/Result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QJsonArray>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace lumora {

class PageWindow;

// Who called: the invoking window, as the commands that need it see it.
struct CallContext {
    QString windowLabel;
    QPointer<PageWindow> window;
};

// What a command answers: a JSON value, or an Error whose text the page gets.
using CommandResult = Result<QJsonValue>;

// The answer of a command that has nothing to tell: null.
inline CommandResult done() { return QJsonValue(QJsonValue::Null); }

// What the page is handed for an answer: the value, or the error's text.
inline QJsonValue pageValue(const CommandResult &answer) {
    return answer ? answer.value() : QJsonValue(answer.error().text);
}

// Answers a call once. May be called from any thread; the answer is delivered
// on the page's thread (HostObject turns a CommandResult into the page's reply).
class Reply {
public:
    Reply() = default;
    template <typename F>
    requires std::invocable<F &, CommandResult> Reply(F f) : fn_(std::move(f)) {}

    void operator()(CommandResult answer) const { fn_(std::move(answer)); }
    explicit operator bool() const { return bool(fn_); }

private:
    std::function<void(CommandResult)> fn_;
};
using Handler = std::function<void(const QJsonObject &args, const CallContext &ctx, Reply reply)>;

// The table of everything a page can call by name: the application commands
// (get_store, set_store, ...) and the platform operations (window.setSize,
// http.fetch, ...). Requests and answers only; events go through EventBus.
class CommandTable {
public:
    void add(const QString &name, Handler handler);
    // Unknown names are answered with "command NAME not found".
    void dispatch(const QString &name, const QJsonObject &args, const CallContext &ctx, Reply reply) const;
    // Every registered name, sorted.
    QStringList names() const;

private:
    std::map<QString, Handler> handlers_;
};

// Reads typed arguments and collects the first problem, so a command can
// reject bad input before it does anything:
//
//   Args a(args);
//   QString key = a.text("key");
//   if (!a.ok()) return reply(a.failure());
class Args {
public:
    explicit Args(const QJsonObject &o) : o_(o) {}

    QString text(const char *name);                    // required string
    std::optional<QString> optText(const char *name);  // string, null or absent
    double number(const char *name);                   // required number
    bool boolean(const char *name);                    // required bool
    std::optional<bool> optBool(const char *name);
    QJsonArray array(const char *name);    // required array
    QJsonObject object(const char *name);  // required object

    bool ok() const { return error_.isEmpty(); }
    // The first problem, as the command's answer.
    Error failure() const { return lumora::fail(QStringLiteral("invalid_args"), error_); }

private:
    QJsonValue take(const char *name, bool required);
    void fail(const char *name, const char *expected);

    QJsonObject o_;
    QString error_;
};

}  // namespace lumora
