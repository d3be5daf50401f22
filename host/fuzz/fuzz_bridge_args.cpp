// A page calling the host: HostObject::call with any command name and any
// arguments text, over the store commands and the page operations that have
// no effect outside the process (dialogs and the system opener are fakes).
// Input: the first line picks the command (a known one by its first byte,
// or the line itself), the rest is the arguments text.

#include "../tests/fakes.h"
#include "FuzzSupport.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "bridge/HostObject.h"
#include "bridge/PageDesktop.h"
#include "bridge/PageDialogs.h"
#include "bridge/PageGrants.h"
#include "store/Store.h"

#include <QDir>

using namespace lumora;

namespace {

// Each dialog is answered inside the call itself, with what a cancelled one would give: an empty
// list, an empty string or false. No window opens, so a run never waits for a user.
class NoDialogs : public Dialogs {
public:
    void open(QWidget *, const OpenDialogRequest &, std::function<void(QStringList)> done) override {
        done({});
    }
    void save(QWidget *, const SaveDialogRequest &, std::function<void(QString)> done) override { done({}); }
    void message(QWidget *, const QString &, const QString &, MessageKind, const DialogButtons &,
                 std::function<void()> done) override {
        done();
    }
    void confirm(QWidget *, const QString &, const QString &, std::optional<MessageKind>,
                 const DialogButtons &, std::function<void(bool)> done) override {
        done(false);
    }
};

// The order is part of the input format, since the first byte picks an entry by index. Moving or
// adding an entry changes which command an existing seed calls.
const char *const Commands[] = {
    "get_store",           "set_store",      "delete_store",   "set_password",
    "get_window_id",       "tauri_log",      "new_input",      "dialog.open",
    "dialog.save",         "dialog.message", "dialog.confirm", "clipboard.readText",
    "clipboard.writeText", "shell.open",     "window.setSize", "no_such_command",
};

// Members are destroyed in reverse order of declaration, so the host goes before the table it was
// given, and the account before its keychain and store.
struct Rig {
    std::shared_ptr<Store> store = Store::openInMemory();
    test::FakeKeychain keychain;
    QueueReceiver toAddin;
    std::unique_ptr<AccountSession> account;
    CommandTable table;
    Workers workers;
    PageGrants grants{
        {QDir::tempPath() + QStringLiteral("/lumora-fuzz-store"), store, [] { return QDir::tempPath(); }}};
    std::unique_ptr<HostObject> host;

    Rig() {
        auto [tx, rx] = TextChannel::create();
        toAddin = std::move(rx);
        const EmitEvent emit = [](const QString &, const QJsonValue &) { return true; };
        // The account has to be built first: it is handed tx while that is still whole, the
        // registration below moves tx away, and the commands need *account.
        account =
            test::accountSession(store, keychain, QStringLiteral("http://127.0.0.1:1/account"), tx, emit);
        registerCommands(table, MyState{store, std::move(tx)},
                         CommandDeps{*account, emit, [] { return QDir::tempPath(); }, workers});
        addDialogs(table, std::make_shared<NoDialogs>(), grants);
        addDesktop(
            table, [](const QUrl &) { return true; }, [](const CallContext &) { return true; });
        host = std::make_unique<HostObject>(table, CallContext{QStringLiteral("main"), {}},
                                            QStringLiteral("{}"));
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    // A QGuiApplication, because Qt's clipboard belongs to it and not to QCoreApplication.
    fuzz::setUp(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Built on the first input, once the application exists, then kept: what one input stores is
    // still there for the next.
    static Rig rig;
    if (size == 0) return 0;
    const QString input = fuzz::text(data + 1, size - 1);
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    QString name = newline < 0 ? input : input.left(newline);
    const QString args = newline < 0 ? QString() : input.mid(newline + 1);
    // The byte 'A' is 65, and 65 % 16 = 1, so it calls set_store; the rest of that first line is
    // then ignored. From 0x80 up, the text after the byte is the name.
    if (data[0] < 0x80) name = QString::fromLatin1(Commands[data[0] % std::size(Commands)]);
    rig.host->call(int(size), name, args);
    QCoreApplication::processEvents();  // the answers
    // Emptied after each input, so that messages do not pile up over a long run.
    while (rig.toAddin.tryReceive().ok()) {}
    return 0;
}
