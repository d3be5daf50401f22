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

AssetScheme::AssetScheme(std::span<const AssetEntry> table, PolicySources sources, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), cache_(std::make_shared<AssetCache>(table)),
      sources_(std::move(sources)) {}

QByteArray AssetScheme::withPolicySources(QByteArray html, const PolicySources &sources) {
    // Only the policy's own characters: a source never carries a quote,
    // a semicolon or a space that would open another directive.
    auto clean = [](const QString &s) {
        QByteArray b = s.toUtf8();
        for (char c : {';', ',', '"', '\'', '<', '>', ' ', '\t', '\r', '\n'}) b.replace(c, "");
        return b;
    };
    QByteArrayList media;
    for (const QString &o : sources.mediaOrigins)
        if (const QByteArray c = clean(o); !c.isEmpty()) media << c;
    const qsizetype head = html.indexOf("Content-Security-Policy");
    if (head < 0) return html;
    const qsizetype end = html.indexOf('>', head);
    QByteArray meta = html.mid(head, end < 0 ? -1 : end - head);
    meta.replace(QByteArray(" ") + AddinLinkToken,
                 sources.addinLink.isEmpty() ? QByteArray() : " " + clean(sources.addinLink));
    meta.replace(QByteArray(" ") + MediaOriginsToken, media.isEmpty() ? QByteArray() : " " + media.join(' '));
    return html.replace(head, meta.size(), meta);
}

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
    // Documents get their policy's run-time sources; the rest shares the
    // cached bytes, no copy.
    buffer->setData(asset->mimeType.startsWith("text/html") ? withPolicySources(asset->bytes, sources_)
                                                            : asset->bytes);
    buffer->open(QIODevice::ReadOnly);
    job->reply(asset->mimeType, buffer);
}

}  // namespace lumora
