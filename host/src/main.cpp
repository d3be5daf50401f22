// Start-up of the host, in this order: the application and its web engine
// switches; the data folder (when started from the desktop menu) and the one
// instance per folder; then the numbered steps below — logging, the two
// queues, the link client, the store and its self-test, the command table,
// page API and windows, the check that both declared windows exist, the link
// handler, the window shadows — with the update check beside them; then the
// event loop, and the shut-down after it.

#include "account/AccountSession.h"
#include "app/AppIcon.h"
#include "app/AssetScheme.h"
#include "app/Config.h"
#include "app/DataFolder.h"
#include "app/EngineSwitches.h"
#include "app/HeapTrim.h"
#include "app/PageWindow.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "app/StringTable.h"
#include "app/SystemKeychain.h"
#include "app/Tray.h"
#include "app/UiThread.h"
#include "app/WindowHandle.h"
#include "app/WindowSet.h"
#include "app/WindowShadow.h"
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "bridge/PageApi.h"
#include "bridge/PageBridge.h"
#include "bridge/PageGrants.h"
#include "events/EventBus.h"
#include "link/LinkClient.h"
#include "link/LinkHandler.h"
#include "link/LoginReports.h"
#include "link/Queue.h"
#include "logging/Log.h"
#include "logging/LogInstall.h"
#include "logging/LogWatch.h"
#include "store/Keys.h"
#include "store/Store.h"
#include "updater/Manifest.h"
#include "updater/Updater.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QWebEngineProfile>

#include <atomic>
#include <cstdio>
#include <cstdlib>

using namespace lumora;

namespace {

[[noreturn]] void stop(const char *message) {
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
}

constexpr const char *LogConfigFile = "log4rs.yaml";

// The update check of the compiled-in configuration: verified downloads are
// staged in the program's private folder, which no page reaches and "Clear
// cache" never empties; an update that replaces a file replaces the running
// executable, never a file an environment variable names.
UpdaterSettings updaterSettings(const AppConfig &config, const QString &privateFolder) {
    UpdaterSettings s;
    s.currentVersion = config.version;
    s.endpoint = QUrl(config.updateEndpoint);
    s.publicKey = config.updatePublicKey;
    s.platform = currentPlatformKey();
    s.downloadDir = QDir(privateFolder).filePath(QStringLiteral("updates"));
    s.executablePath = QCoreApplication::applicationFilePath();
    return s;
}

}  // namespace

int main(int argc, char *argv[]) {
    // --help and --version answer before anything is made, opened or started.
    const StartOptions options = StartOptions::parse(argc, argv);
    if (options.answersOnly()) {
        const QString text =
            options.help ? usageText(QString::fromLocal8Bit(argc > 0 ? argv[0] : "lumora")) : versionText();
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }

    HeapTrim::mapLargeBlocks();
    AssetScheme::registerScheme();
    addEngineSwitches();
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LUMORA"));
    QApplication::setQuitOnLastWindowClosed(false);  // WindowSet decides
    quitOnTerminationSignals(&app);
    // The bus lives on this (the UI) thread.
    EventBus::instance();

    // Started from the desktop menu: the user's data folder is the working
    // directory, so the store and the logging configuration have one home.
    if (options.dataFolder) {
        const Result<void> entered =
            enterDataFolder(dataFolder(), installedLogConfig(), QString::fromLatin1(LogConfigFile));
        if (!entered) stop(qPrintable(entered.error().text));
    }

    // One program per data folder: a second start shows the first one's main
    // window and ends, before it touches the store or the logs.
    SingleInstance instance(QDir::currentPath());
    const Result<SingleInstance::Outcome> claimed = instance.claim();
    if (!claimed) stop(qPrintable(claimed.error().text));
    if (claimed.value() == SingleInstance::Outcome::Signalled) {
        std::fprintf(stderr, "LUMORA already runs in %s; its main window was shown\n",
                     qPrintable(QDir::currentPath()));
        return 0;
    }

    // 1. Logging.
    // The file is watched even without a refresh interval: one added later counts.
    if (log::configureFromFile(LogConfigFile)) log::info(log::Base, "succeed to config log");
    log::RefreshWatcher logRefresh(LogConfigFile, log::installedRefreshRate());

    const AppConfig config = AppConfig::fromEnvironment();
    if (config.release) {
        if (const auto checked = config.checkReleaseAddresses(); !checked)
            stop(qPrintable(checked.error().text));
    }
    // Beside the store: what the program needs and the pages never reach.
    const Result<QString> privateFolder = preparePrivateFolder(QDir::currentPath());
    if (!privateFolder) stop(qPrintable(privateFolder.error().text));
    QGuiApplication::setDesktopFileName(config.identifier);  // task-bar grouping and icon
    QApplication::setWindowIcon(applicationIcon());

    // 2. The two queues: inbound (client -> handler), outbound (handler and
    // commands and the account session -> client).
    auto [inboundTx, inboundRx] = TextChannel::create();
    auto [outboundTx, outboundRx] = TextChannel::create();
    QueueSender stateTx = outboundTx;
    QueueSender handlerTx = std::move(outboundTx);

    // 3. Link client, running from now on.
    LinkClient linkClient(config.addinPort, std::move(inboundTx), std::move(outboundRx));
    // Whether the add-in is connected, for the tray (made later).
    auto addinConnected = std::make_shared<std::atomic_bool>(false);
    std::atomic<Tray *> trayAt{nullptr};
    linkClient.setConnectionListener([addinConnected, &trayAt](bool connected) {
        addinConnected->store(connected);
        if (Tray *tray = trayAt.load()) tray->addinChanged();
    });
    linkClient.start();

    // 4. Store, in its fixed directory under the working directory.
    const QString storeDir = QDir::current().filePath(QString::fromLatin1(Store::DirectoryName));
    auto opened = Store::open(storeDir);
    if (!opened) stop("open");
    const std::shared_ptr<Store> store = std::move(opened).value();

    // 5. Store self-test.
    if (!store->write(keys::SelfTest, keys::SelfTestValue)) log::error(log::Base, "failed to insert key");
    const auto probe = store->read(keys::SelfTest);
    if (!probe || !probe.value()) {
        log::error(log::Base, "failed to get result");
    } else if (*probe.value() != QByteArray(keys::SelfTestValue.data())) {
        stop("store self-test read back a different value");
    }

    // 6. Build the application: state, command table, windows.
    SystemKeychain keychain;
    const EmitEvent emitEvent = EventBus::emitter();
    // One account session for the commands and the link handler: one order
    // of sign-ins, sign-outs and the service's answers.
    AccountSession account(store, keychain, config.accountBase, loginReports(stateTx, emitEvent));
    MyState state{store, std::move(stateTx)};
    CommandTable commands;
    Workers workers;
    registerCommands(commands, state, CommandDeps{account, emitEvent, localAppDataFolder, workers});
    const QString addinLink = QStringLiteral("ws://%1:%2").arg(config.addinHost).arg(config.addinPort);
    AssetScheme scheme(assetTable(), {addinLink, config.mediaOrigins});
    // Deleted at shut-down, after its pages and before the scheme handler.
    auto *profile = new QWebEngineProfile(QStringLiteral("lumora"));
    // The engine's own cache would otherwise lie in the pages' cache folder,
    // which "Clear cache" removes while the engine uses it.
    profile->setCachePath(QDir(privateFolder.value()).filePath(QStringLiteral("engine-cache")));
    installBridgeScripts(profile, addinLink, config.startMarks);
    scheme.warmStartAssets();
    profile->installUrlSchemeHandler(AssetScheme::Scheme, &scheme);
    WindowSet windows(profile, store);
    // The engine's freed memory goes back to the system after page changes.
    HeapTrim heapTrim;
    heapTrim.follow(windows);
    attachBridge(windows, commands,
                 QString::fromUtf8(QJsonDocument(config.toPageJson()).toJson(QJsonDocument::Compact)));
    // What pages may reach on disk: what dialogs and the add-in handed them,
    // and the marked cache folder; never the store.
    PageGrants grants({storeDir, store, localAppDataFolder, privateFolder.value()});
    grants.prepareDefaultCache();
    // What pages may reach on the network: the configured addresses alone.
    registerPageApi(commands, windows, workers.files, grants,
                    HttpScope{config.pageOrigins(), config.httpReplyLimit});
    windows.build();

    // 7. Both declared windows must exist.
    PageWindow *mainWindow = windows.find(QString::fromLatin1(WindowSet::Main));
    if (!mainWindow) stop("window \"main\" is missing from the window set in the build configuration");
    PageWindow *secondaryWindow = windows.find(QString::fromLatin1(WindowSet::Secondary));
    if (!secondaryWindow)
        stop("window \"secondary\" is missing from the window set in the build configuration");

    // The program's end, whoever asks: the windows are asked to close (the
    // pages turn that into hiding), then the event loop ends with 0.
    const auto endProgram = [] {
        // Called on any thread: the exit hops onto the event loop (dropped
        // when the program is already shutting down).
        UiThread::post([] { QCoreApplication::exit(0); });
    };

    // 8. Link handler.
    LinkHandler handler(std::move(inboundRx), std::move(handlerTx), store,
                        {std::make_shared<WindowHandle>(mainWindow),
                         std::make_shared<WindowHandle>(secondaryWindow), endProgram},
                        account, emitEvent);
    handler.start();

    // The tray: the program's presence while its windows are hidden, and
    // its quit (the add-in's quit: close requests, then the end).
    Tray tray(windows, store, StringTable::builtIn(), addinConnected,
              [mainWindow = QPointer<PageWindow>(mainWindow),
               secondaryWindow = QPointer<PageWindow>(secondaryWindow), endProgram] {
                  if (mainWindow) mainWindow->close();
                  if (secondaryWindow) secondaryWindow->close();
                  endProgram();
              });
    trayAt.store(&tray);
    tray.install(options.showsMainAtStart());

    instance.listen([mainWindow = QPointer<PageWindow>(mainWindow)] {
        if (mainWindow) windowops::reveal(*mainWindow);
    });

    // 9. Shadows for the undecorated windows.
    if (!enableWindowShadow(mainWindow) || !enableWindowShadow(secondaryWindow))
        stop("Unsupported platform!");

    // The update check runs beside the windows and never holds them up. A
    // copy the package manager installed is updated by it alone. Its dialogs
    // speak the language the user chose for the pages.
    Updater updater(updaterSettings(config, privateFolder.value()), UpdaterHooks::defaults([store] {
                        const auto r = store->read(keys::Language);
                        return r && r.value() ? QString::fromUtf8(*r.value()) : QString();
                    }));
    if (config.selfUpdate)
        updater.checkLater();
    else
        log::info(log::Base, "updates come from the package manager; the program does not update itself");

    // A person started it from the menu: the main window shows at once (the
    // add-in's start keeps both hidden until it says "00").
    if (options.showsMainAtStart()) {
        log::info(log::Base, "started from the desktop: showing the main window");
        windowops::reveal(*mainWindow);
    }

    // 10. Event loop.
    const int rc = app.exec();

    // Shut-down, in order: nothing more hops onto this thread; the windows
    // and their pages go, then the profile they used; then the background
    // work ends (requests in flight are aborted, queued messages dropped) and
    // its threads are joined, before anything it uses is destroyed.
    log::info(log::Base, "Shutting down");
    UiThread::shutDown();
    windows.destroyAll();
    delete profile;
    linkClient.stop();
    trayAt.store(nullptr);
    handler.stop();
    // Work stuck in the system (a read on a hung mount, a credential store
    // that does not answer) must not keep the program alive: after a bounded
    // wait it ends without running destructors. Every acknowledged store
    // write is already on disk.
    if (!workers.stop(1500)) {
        log::warn(log::Base, "background work did not end in time; leaving it behind");
        log::flush();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    log::info(log::Base, "Shut down");
    log::flush();
    return rc;
}
