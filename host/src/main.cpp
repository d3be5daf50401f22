// Start-up of the host: logging, queues, link client, store, windows, link
// handler, shadows, event loop — in that order.

#include "app/AssetScheme.h"
#include "app/Config.h"
#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "app/WindowShadow.h"
#include "bridge/CommandTable.h"
#include "bridge/EventBus.h"
#include "bridge/PageApi.h"
#include "link/Queue.h"
#include "logging/Log.h"
#include "logging/LogConfig.h"
#include "store/Store.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QWebEngineProfile>

#include <cstdio>
#include <cstdlib>

using namespace lumora;

namespace {

[[noreturn]] void stop(const char *message) {
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
}

constexpr const char *LogConfigFile = "log4rs.yaml";

}  // namespace

int main(int argc, char *argv[]) {
    AssetScheme::registerScheme();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LUMORA"));
    QApplication::setQuitOnLastWindowClosed(false);  // WindowSet decides
    EventBus::instance();  // lives on this (the UI) thread

    // 1. Logging.
    log::configureFromFile(LogConfigFile);
    std::unique_ptr<log::RefreshWatcher> logRefresh;
    if (auto every = log::installedRefreshRate())
        logRefresh = std::make_unique<log::RefreshWatcher>(LogConfigFile, *every);
    log::info(log::Base, "succeed to config log");

    const AppConfig config = AppConfig::fromEnvironment();

    // 2. The two queues: inbound (client -> handler), outbound (handler and
    // commands -> client). The outbound queue has exactly two senders.
    auto [inboundTx, inboundRx] = TextChannel::create();
    auto [outboundTx, outboundRx] = TextChannel::create();
    QueueSender stateTx = outboundTx;
    QueueSender handlerTx = std::move(outboundTx);

    // 3. Link client, running from now on.
    // (start point of the link client task)

    // 4. Store, in its fixed directory under the working directory.
    const auto store = Store::open(QDir::current().filePath(QString::fromLatin1(Store::DirectoryName)));
    if (!store) stop("open");

    // 5. Store self-test.
    if (!store->insert(QStringLiteral("test"), QStringLiteral("test-value")))
        log::error(log::Base, "failed to insert key");
    const Store::Read probe = store->get(QStringLiteral("test"));
    if (probe.status != Store::Status::Ok) {
        log::error(log::Base, "failed to get result");
    } else if (probe.value != "test-value") {
        stop("store self-test read back a different value");
    }

    // 6. Build the application: state, command table, windows.
    CommandTable commands;
    QWebEngineProfile profile(QStringLiteral("lumora"));
    installBridgeScripts(&profile);
    AssetScheme scheme(assetTable());
    profile.installUrlSchemeHandler(AssetScheme::Scheme, &scheme);
    WindowSet windows(&profile, commands,
                      QString::fromUtf8(QJsonDocument(config.toPageJson()).toJson(QJsonDocument::Compact)));
    registerPageApi(commands, windows);
    windows.build();

    // 7. Both declared windows must exist.
    PageWindow *mainWindow = windows.find(QStringLiteral("main"));
    if (!mainWindow) stop("window \"main\" is missing from the window set in the build configuration");
    PageWindow *secondaryWindow = windows.find(QStringLiteral("secondary"));
    if (!secondaryWindow)
        stop("window \"secondary\" is missing from the window set in the build configuration");

    // 8. Link handler.
    // (start point of the link handler task)

    // 9. Shadows for the undecorated windows.
    if (!enableWindowShadow(mainWindow) || !enableWindowShadow(secondaryWindow))
        stop("Unsupported platform!");

    // 10. Event loop.
    return app.exec();
}
