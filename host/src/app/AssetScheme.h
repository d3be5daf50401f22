#pragma once

#include "app/AssetTable.h"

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

    explicit AssetScheme(std::span<const AssetEntry> table, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // Starts decompressing what every window loads first, off this thread,
    // while the web engine is still starting up.
    void warmStartAssets();

private:
    std::shared_ptr<AssetCache> cache_;  // shared with the warm-up task
};

}  // namespace lumora
