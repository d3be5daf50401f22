#include "app/AssetScheme.h"

#include <QBuffer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace lumora {

void AssetScheme::registerScheme() {
    QWebEngineUrlScheme scheme(Scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Not a "local" scheme: Chromium would then treat it like file: and refuse
    // history.replaceState to another path, which the front end's routing needs.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

AssetScheme::AssetScheme(std::span<const AssetEntry> table, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), cache_(std::make_shared<AssetCache>(table)) {}

void AssetScheme::warmStartAssets() {
    QThreadPool::globalInstance()->start([cache = cache_] { cache->warmStartAssets(); });
}

void AssetScheme::requestStarted(QWebEngineUrlRequestJob *job) {
    if (job->requestUrl().host() != QLatin1String("localhost")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto asset = cache_->resolve(job->requestUrl().path());
    if (!asset) {
        job->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(asset->bytes);  // shares the cached bytes, no copy
    buffer->open(QIODevice::ReadOnly);
    job->reply(asset->mimeType, buffer);
}

}  // namespace lumora
