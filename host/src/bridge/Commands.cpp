#include "bridge/Commands.h"

#include "account/AccountSession.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/Executor.h"
#include "contract/Contract.h"
#include "events/HostEvents.h"
#include "link/Wire.h"
#include "logging/Log.h"
#include "store/Keys.h"
#include "store/Store.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lumora {

namespace {

struct Ctx {
    MyState state;
    AccountSession &account;
    EmitEvent emit;
    std::function<QString()> localAppData;
    Workers &workers;

    // "get-store" to every window after a write of a key the pages follow.
    // For "accountId" a failed emit fails the command.
    bool announce(const QString &key, const QString &value) const {
        // A key that pages do not follow counts as announced without an emit, so callers can pass
        // whatever key they wrote.
        if (!keys::notifiesPages(key) || emit(events::GetStore, events::storePayload(key, value)))
            return true;
        log::warn(log::Base, "failed to emit event");
        // The failure is logged for each followed key but returned only for one: a lost "token"
        // event still gives true, a lost "accountId" event gives false.
        return key != keys::AccountId;
    }
};

// Work that may wait on the account service or the keychain runs apart from
// plain store work, so a slow service never holds up a read of "lang".
Executor &executorFor(Ctx &c, const QString &key, bool account) {
    // The token is slow with or without an account. A password is slow only with one: password
    // plus account goes to `account`, password alone to `store`, because without an account
    // neither the read nor the delete opens a session.
    const bool slow = key == keys::Token || (key == keys::Password && account);
    return slow ? c.workers.account : c.workers.store;
}

void runOn(Executor &executor, const Reply &reply, std::function<void(std::stop_token)> work) {
    if (!executor.run(std::move(work)))
        reply(fail(QStringLiteral("shutting_down"), QStringLiteral("the application is shutting down")));
}

void getStore(const std::shared_ptr<Ctx> &c, const QString &key, const std::optional<QString> &account,
              const Reply &reply, std::stop_token stop) {
    const QString localAppData = c->localAppData();
    if (localAppData.isEmpty())
        return reply(fail(QStringLiteral("no_folder"),
                          QStringLiteral("cannot find the local application-data folder")));

    if (account && key == keys::Password) {
        const Result<QString> secret = c->account.savedPassword(*account);
        return reply(secret ? CommandResult(QJsonValue(secret.value())) : CommandResult(secret.error()));
    }
    if (key == keys::Token) {
        const Result<QString> token = c->account.readToken(std::move(stop));
        return reply(token ? CommandResult(QJsonValue(token.value())) : CommandResult(token.error()));
    }
    const auto stored = c->state.store->read(key);
    if (!stored) {
        log::warn(log::Base, "failed to get store");
        return reply(fail(QStringLiteral("store"), QStringLiteral("failed to get store")));
    }
    if (stored.value()) {
        const auto value = textOf(*stored.value());
        if (!value) {
            log::warn(log::Base, "Value can't be converted to str");
            return reply(value.error());
        }
        log::print(QStringLiteral("Get ") + key + QStringLiteral(" from store: ") + value.value());
        return reply(QJsonValue(value.value()));
    }
    log::print(QStringLiteral("Failed to get ") + key + QStringLiteral(" from store"));
    reply(QJsonValue(keys::defaultFor(key, localAppData)));
}

void deleteStore(const std::shared_ptr<Ctx> &c, const QString &key, const std::optional<QString> &account,
                 const Reply &reply) {
    if (key == keys::Password) {
        if (!account) {
            log::print("Account is none. Failed to delete password.");
            return reply(done());
        }
        log::print("Password cleaned.");
        (void)c->account.forgetPassword(*account);  // logged; the page is not told
        return reply(done());
    }
    // Removing the token is how the settings page clears the login status:
    // a full sign-out, so the saved credential cannot sign the user back in.
    if (key == keys::Token) {
        c->account.signOut();
        return reply(done());
    }
    if (!c->state.store->erase(key)) log::warn(log::Base, "failed to remove key");
    reply(done());
}

}  // namespace

void registerCommands(CommandTable &table, const MyState &state, const CommandDeps &deps) {
    auto c = std::make_shared<Ctx>(Ctx{state, deps.account, deps.emit, deps.localAppData, deps.workers});

    table.add(commands::GetStore, [c](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString key = a.text("key");
        const auto account = a.optText("emailOrPhoneOption");
        if (!a.ok()) return reply(a.failure());
        runOn(executorFor(*c, key, account.has_value()), reply,
              [c, key, account, reply](std::stop_token stop) { getStore(c, key, account, reply, stop); });
    });

    table.add(commands::SetStore, [c](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString key = a.text("key");
        const QString value = a.text("value");
        if (!a.ok()) return reply(a.failure());
        // The durable write waits for the disk: off the UI thread, on one
        // thread so writes keep their order, answered once on disk.
        runOn(c->workers.writes, reply, [c, key, value, reply](std::stop_token) {
            if (!c->state.store->write(key, value)) {
                log::error(log::Base, "failed to insert");
                // Not stored: the page must not believe it was.
                return reply(fail(QStringLiteral("store"), QStringLiteral("failed to insert")));
            }
            if (!c->announce(key, value))
                return reply(fail(QStringLiteral("event"), QStringLiteral("failed to emit event")));
            if (key == keys::HeadImgUrl && !value.isEmpty()) {
                if (!c->state.link.send(wire::storeNotice(key, value)))
                    log::warn(log::Base, "signal failed to send");
            }
            reply(done());
        });
    });

    table.add(commands::DeleteStore, [c](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString key = a.text("key");
        const auto account = a.optText("emailOrPhoneOption");
        if (!a.ok()) return reply(a.failure());
        runOn(executorFor(*c, key, account.has_value()), reply,
              [c, key, account, reply](std::stop_token) { deleteStore(c, key, account, reply); });
    });

    table.add(commands::SetPassword, [c](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QJsonArray value = a.array("value");
        if (!a.ok()) return reply(a.failure());
        if (value.size() != 2 || !(value[0].isString() || value[0].isNull()) || !value[1].isString())
            return reply(fail(QStringLiteral("invalid_args"),
                              QStringLiteral("invalid args: `value` must be [account or null, password]")));
        log::print("Password saved.");
        if (value[0].isNull()) {
            log::print("Account is none. Failed to save password.");
            return reply(done());
        }
        // The keychain answers later; the page's call waits, the UI thread does not.
        const QString account = value[0].toString(), password = value[1].toString();
        runOn(c->workers.account, reply, [c, account, password, reply](std::stop_token) {
            (void)c->account.savePassword(account, password);  // logged; the page is not told
            reply(done());
        });
    });

    // The end of every page sign-in: the token, the account and its download
    // counter; `emailOrPhone` names the account signed in with, when the way
    // has one. The page still tells the add-in itself.
    table.add(commands::CompleteSignIn, [c](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString token = a.text("token");
        const QString accountId = a.text("accountId");
        const QString account = a.optText("emailOrPhone").value_or(QString());
        if (!a.ok()) return reply(a.failure());
        if (token.isEmpty() || accountId.isEmpty())
            return reply(fail(QStringLiteral("invalid_args"),
                              QStringLiteral("invalid args: `token` and `accountId` must not be empty")));
        // Apart from the account workers: a sign-in never waits behind token
        // checks held up by a slow service.
        runOn(c->workers.store, reply, [c, token, accountId, account, reply](std::stop_token) {
            if (const Result<void> stored = c->account.completeSignIn({token, accountId, account}); !stored)
                return reply(stored.error());
            if (!c->announce(keys::Token, token) || !c->announce(keys::AccountId, accountId))
                return reply(fail(QStringLiteral("event"), QStringLiteral("failed to emit event")));
            reply(done());
        });
    });

    // Signing out for good: the token and the saved credential.
    table.add(commands::SignOut, [c](const QJsonObject &, const CallContext &, Reply reply) {
        runOn(c->workers.account, reply, [c, reply](std::stop_token) {
            c->account.signOut();
            reply(done());
        });
    });

    table.add(commands::GetWindowId, [](const QJsonObject &, const CallContext &ctx, Reply reply) {
        reply(QJsonValue(ctx.windowLabel == windows::Main.label ? windows::Main.id : windows::Secondary.id));
    });

    table.add(commands::TauriLog, [](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString scope = a.text("scope");
        const QString content = a.text("content");
        if (!a.ok()) return reply(a.failure());
        log::info(log::Commands, "[{}] {}", scope, content);
        reply(done());
    });

    table.add(commands::NewInput, [](const QJsonObject &o, const CallContext &, Reply reply) {
        Args a(o);
        const QString message = a.text("invokeMessage");
        if (!a.ok()) return reply(a.failure());
        log::print(QStringLiteral("I was invoked from JS, with this message: ") + message);
        reply(done());
    });
}

}  // namespace lumora
