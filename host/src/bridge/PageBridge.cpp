/*
 * Joins pages to the host in two halves: scripts stored in the profile run as a document is
 * created, and a channel object per window answers them. installBridgeScripts only fills the
 * profile's script collection, so it has to run before the documents that need the bridge.
 * attachBridge reacts to each opened window and builds its HostObject and QWebChannel. Both halves
 * test the same scheme, one in JavaScript and one on the opened URL.
 */
#include "bridge/PageBridge.h"

#include "app/AssetScheme.h"
#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "bridge/HostObject.h"
#include "events/HostEvents.h"
#include "logging/Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace lumora {

void installBridgeScripts(QWebEngineProfile *profile, const QString &addinLinkUrl, bool startMarks) {
    // The address goes in as a JSON string literal, never as script text.
    const QByteArray url = QJsonDocument(QJsonArray{addinLinkUrl}).toJson(QJsonDocument::Compact);
    QWebEngineScript link;
    link.setName(QStringLiteral("lumora-addin-link"));
    // A JSON document needs an array or object at its root, so the string travels as a one-element
    // array and [0] takes it out again. All placeholders are filled in one arg call, so a percent
    // sign in the address is not read as a placeholder.
    link.setSourceCode(
        QStringLiteral("if (location.protocol === '%1:') { window.lumoraAddinLink = %2[0];%3 }")
            .arg(QLatin1String(AssetScheme::Scheme), QString::fromUtf8(url),
                 startMarks ? QStringLiteral(" window.lumoraStartMark = true;") : QString()));
    link.setInjectionPoint(QWebEngineScript::DocumentCreation);
    link.setWorldId(QWebEngineScript::MainWorld);
    link.setRunsOnSubFrames(false);
    profile->scripts()->insert(link);

    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    // By now the link script is already inserted and stays, so a failure here leaves out only the
    // channel's page side.
    if (!file.open(QIODevice::ReadOnly)) {
        log::error(log::Base, "qwebchannel.js is missing; pages cannot reach the host");
        return;
    }
    // Only our own documents get the channel's page side.
    QWebEngineScript script;
    script.setName(QStringLiteral("lumora-bridge"));
    // The line break before the closing brace keeps it out of a line comment that might end the
    // library's text.
    script.setSourceCode(QStringLiteral("if (location.protocol === '%1:') {\n%2\n}")
                             .arg(QLatin1String(AssetScheme::Scheme), QString::fromUtf8(file.readAll())));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    profile->scripts()->insert(script);
}

void attachBridge(WindowSet &windows, const CommandTable &commands, QString configJson) {
    // The table is captured by reference, and each HostObject keeps that reference, so it must
    // outlive the windows.
    QObject::connect(
        &windows, &WindowSet::opened, &windows, [&commands, configJson](PageWindow *w, const QUrl &url) {
            if (url.scheme() != QLatin1String(AssetScheme::Scheme)) return;
            auto *host = new HostObject(commands, CallContext{w->label(), w}, configJson, w);
            auto *channel = new QWebChannel(w);
            // The object is registered before the page gets the channel, so the first handshake
            // already lists it.
            channel->registerObject(QStringLiteral("host"), host);
            w->page()->setWebChannel(channel);
            // The payload is the JSON text null, as the event carries no data. sendEvent checks
            // the page again, since the window may have navigated since it opened.
            QObject::connect(w, &PageWindow::closeRequested, host,
                             [host] { host->sendEvent(events::CloseRequested, QStringLiteral("null")); });
            QObject::connect(w, &PageWindow::showRequested, host,
                             [host] { host->sendEvent(events::ShowRequested, QStringLiteral("null")); });
        });
}

}  // namespace lumora
