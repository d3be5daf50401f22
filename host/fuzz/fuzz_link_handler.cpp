// The link handler's dispatch, fed what the add-in could send: one message
// per input line, against fake windows, a fake keychain and a store in
// memory. The account service address is a closed loopback port.

#include "../tests/fakes.h"
#include "FuzzSupport.h"
#include "link/LinkHandler.h"
#include "store/Store.h"

#include <QStringList>

using namespace lumora;

namespace {

struct Rig {
    std::shared_ptr<Store> store = Store::openInMemory();
    std::shared_ptr<test::FakeWindow> main = std::make_shared<test::FakeWindow>("main", nullptr);
    std::shared_ptr<test::FakeWindow> secondary = std::make_shared<test::FakeWindow>("secondary", nullptr);
    test::FakeKeychain keychain;
    QueueReceiver toAddin;
    std::unique_ptr<AccountSession> account;
    std::unique_ptr<LinkHandler> handler;

    Rig() {
        auto [tx, rx] = TextChannel::create();
        auto [itx, irx] = TextChannel::create();
        toAddin = std::move(rx);
        const EmitEvent emit = [](const QString &, const QJsonValue &) { return true; };
        account =
            test::accountSession(store, keychain, QStringLiteral("http://127.0.0.1:1/account"), tx, emit);
        handler = std::make_unique<LinkHandler>(std::move(irx), std::move(tx), store,
                                                LinkHandler::Windows{main, secondary}, *account, emit);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    fuzz::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Rig rig;
    for (const QString &message : fuzz::text(data, size).split(QLatin1Char('\n')))
        rig.handler->handle(message);
    while (rig.toAddin.tryReceive().ok()) {}
    return 0;
}
