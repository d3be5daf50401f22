#pragma once

#include "app/AssetTable.h"

#include <QWebEngineUrlSchemeHandler>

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

private:
    std::span<const AssetEntry> table_;
};

}  // namespace lumora
