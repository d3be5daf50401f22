#pragma once

// Stand-ins for what the link handler and commands act on, so their tests can
// see every effect.

#include "account/AccountSession.h"
#include "account/Keychain.h"
#include "events/EventBus.h"
#include "link/LoginReports.h"
#include "link/Queue.h"
#include "link/WindowControl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <mutex>

namespace lumora::test {

class FakeWindow : public WindowControl {
public:
    explicit FakeWindow(QString name, QStringList *journal) : name_(std::move(name)), journal_(journal) {}
    bool visible = false, minimized = false, failShow = false;
    Revealed reveal() override {
        note("reveal");
        if (!failShow) visible = true;
        minimized = false;
        return {!failShow, true, true};
    }
    Result<void> unminimize() override {
        note("unminimize");
        minimized = false;
        return {};
    }
    Result<void> hide() override {
        note("hide");
        visible = false;
        return {};
    }
    Result<void> close() override {
        note("close");
        return {};
    }
    Result<void> minimize() override {
        note("minimize");
        minimized = true;
        return {};
    }
    Result<bool> isVisible() override { return visible; }

private:
    void note(const char *op) {
        if (journal_) *journal_ << name_ + QLatin1Char('.') + QLatin1String(op);
    }
    QString name_;
    QStringList *journal_;
};

// Like the system's, safe to call from several workers at once (commands
// such as delete_store sign out on whichever worker runs them).
class FakeKeychain : public Keychain {
public:
    // Set up and looked at by tests while no command runs.
    QMap<QString, QString> entries;
    Result<QString> read(const QString &a) override {
        std::lock_guard lock(m_);
        if (!entries.contains(a)) return fail(Absent, QStringLiteral("no saved password"));
        return entries.value(a);
    }
    Result<void> write(const QString &a, const QString &s) override {
        std::lock_guard lock(m_);
        entries[a] = s;
        return {};
    }
    Result<void> remove(const QString &a) override {
        std::lock_guard lock(m_);
        if (entries.remove(a) == 0) return fail(Absent, QStringLiteral("no saved password"));
        return {};
    }

private:
    std::mutex m_;
};

// Records emitted events as "name payload-json".
struct EventLog {
    std::mutex m;
    QStringList events;
    // The returned function keeps a pointer to this log, so the log must outlive whoever holds it.
    EmitEvent emitter() {
        return [this](const QString &e, const QJsonValue &p) {
            std::lock_guard lock(m);
            // toString() gives an empty string for a value that is not a string, so such a payload
            // leaves just the name and a space.
            const QByteArray json = p.isObject() ? QJsonDocument(p.toObject()).toJson(QJsonDocument::Compact)
                                                 : p.toString().toUtf8();
            events << e + QLatin1Char(' ') + QString::fromUtf8(json);
            return true;
        };
    }
    QStringList take() {
        std::lock_guard lock(m);
        return std::exchange(events, {});
    }
};

// The program's one account session, over a test's store, keychain and
// service, reporting on `link` and `emit` as the program does.
inline std::unique_ptr<AccountSession> accountSession(std::shared_ptr<Store> store, Keychain &keychain,
                                                      const QString &accountBase, QueueSender link,
                                                      EmitEvent emit) {
    return std::make_unique<AccountSession>(std::move(store), keychain, accountBase,
                                            loginReports(std::move(link), std::move(emit)));
}

inline QStringList drain(QueueReceiver &rx) {
    QStringList out;
    while (auto t = rx.tryReceive()) out << t.value().text;
    return out;
}

}  // namespace lumora::test
