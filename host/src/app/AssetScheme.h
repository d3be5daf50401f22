#pragma once

#include "app/AssetTable.h"

#include <QStringList>
#include <QWebEngineUrlSchemeHandler>

#include <memory>

namespace lumora {

// Serves the embedded front end on lumora://localhost/<path>.
class AssetScheme : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    static constexpr const char *Scheme = "lumora";
    // Must run before the QApplication exists.
    static void registerScheme();

    // What the documents' content security policy admits beyond the program's
    // own assets: the add-in's WebSocket address for connections, and the
    // origins pictures are shown from. The generated policy carries a token
    // for each, replaced when a document is served.
    struct PolicySources {
        QString addinLink;         // "ws://127.0.0.1:10123"
        QStringList mediaOrigins;  // "https://media.example", ...
    };
    static constexpr const char *AddinLinkToken = "lumora-addin-link";
    static constexpr const char *MediaOriginsToken = "lumora-media-origins";

    // `html` with the tokens replaced; a token with nothing to stand for
    // becomes 'none'-like emptiness (the source list loses it).
    static QByteArray withPolicySources(QByteArray html, const PolicySources &sources);

    AssetScheme(std::span<const AssetEntry> table, PolicySources sources, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Starts decompressing what every window loads first, off this thread,
    // while the web engine is still starting up.
    void warmStartAssets();

private:
    std::shared_ptr<AssetCache> cache_;  // shared with the warm-up task
    PolicySources sources_;
};

}  // namespace lumora
