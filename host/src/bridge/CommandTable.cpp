#include "bridge/CommandTable.h"

#include <QJsonArray>

namespace lumora {

// Adding a name again replaces its earlier handler.
void CommandTable::add(const QString &name, Handler handler) { handlers_[name] = std::move(handler); }

void CommandTable::dispatch(const QString &name, const QJsonObject &args, const CallContext &ctx,
                            Reply reply) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) {
        reply(fail(QStringLiteral("not_found"), QStringLiteral("command %1 not found").arg(name)));
        return;
    }
    it->second(args, ctx, std::move(reply));
}

QStringList CommandTable::names() const {
    QStringList out;
    for (const auto &entry : handlers_) out << entry.first;
    return out;
}

// A required key that is absent or null counts as missing. The type checks in the readers skip
// both cases, so the message says missing, not wrong type.
QJsonValue Args::take(const char *name, bool required) {
    const QJsonValue v = o_.value(QLatin1String(name));
    if (required && (v.isUndefined() || v.isNull()) && error_.isEmpty())
        error_ = QStringLiteral("invalid args: missing required key `%1`").arg(QLatin1String(name));
    return v;
}

void Args::fail(const char *name, const char *expected) {
    if (error_.isEmpty())
        error_ =
            QStringLiteral("invalid args: `%1` must be %2").arg(QLatin1String(name), QLatin1String(expected));
}

// For {"name": 5}, text("name") records "invalid args: `name` must be a string" and returns an
// empty string, so the value alone does not show the failure.
QString Args::text(const char *name) {
    const QJsonValue v = take(name, true);
    if (!v.isUndefined() && !v.isNull() && !v.isString()) fail(name, "a string");
    return v.toString();
}

// Absent and null both give nullopt without an error; an empty string is a value.
std::optional<QString> Args::optText(const char *name) {
    const QJsonValue v = take(name, false);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isString()) {
        fail(name, "a string or null");
        return std::nullopt;
    }
    return v.toString();
}

double Args::number(const char *name) {
    const QJsonValue v = take(name, true);
    if (!v.isUndefined() && !v.isNull() && !v.isDouble()) fail(name, "a number");
    return v.toDouble();
}

bool Args::boolean(const char *name) {
    const QJsonValue v = take(name, true);
    if (!v.isUndefined() && !v.isNull() && !v.isBool()) fail(name, "a boolean");
    return v.toBool();
}

std::optional<bool> Args::optBool(const char *name) {
    const QJsonValue v = take(name, false);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isBool()) {
        fail(name, "a boolean");
        return std::nullopt;
    }
    return v.toBool();
}

QJsonArray Args::array(const char *name) {
    const QJsonValue v = take(name, true);
    if (!v.isUndefined() && !v.isNull() && !v.isArray()) fail(name, "an array");
    return v.toArray();
}

QJsonObject Args::object(const char *name) {
    const QJsonValue v = take(name, true);
    if (!v.isUndefined() && !v.isNull() && !v.isObject()) fail(name, "an object");
    return v.toObject();
}

}  // namespace lumora
