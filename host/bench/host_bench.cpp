// Figures for the host's hot paths: store writes and reads (every page setting
// goes through them), serving an embedded asset beside reading the same file
// from disk, and the link queues.
// Run with `make bench`; these are measurements, not pass/fail checks.

#include "app/AssetTable.h"
#include "link/Queue.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace lumora;

static void StoreInsert(benchmark::State &state) {
    QTemporaryDir dir;
    auto store = Store::open(dir.path()).value();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->write(QStringLiteral("onTopMain"), QString::number(i++ % 2)).ok());
    }
}
BENCHMARK(StoreInsert)->Unit(benchmark::kMicrosecond);

static void StoreGet(benchmark::State &state) {
    QTemporaryDir dir;
    auto store = Store::open(dir.path()).value();
    for (int i = 0; i < 1000; ++i)
        (void)store->write(QStringLiteral("k%1").arg(i), QStringLiteral("value %1").arg(i));
    int i = 0;
    for (auto _ : state) {
        auto read = store->read(QStringLiteral("k%1").arg(i++ % 1000));
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(StoreGet)->Unit(benchmark::kMicrosecond);

static const AssetEntry &largestAsset() {
    const AssetEntry *largest = nullptr;
    for (const AssetEntry &e : assetTable())
        if (!largest || e.size > largest->size) largest = &e;
    return *largest;
}

// What the scheme handler does per request: look the path up in the cache
// (index.html for a client route) and share the bytes.
static void ServeIndexHtml(benchmark::State &state) {
    AssetCache cache(assetTable());
    cache.resolve(QStringLiteral("/4"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.resolve(QStringLiteral("/4")));
    }
}
BENCHMARK(ServeIndexHtml)->Unit(benchmark::kMicrosecond);

static void ServeLargestAsset(benchmark::State &state) {
    AssetCache cache(assetTable());
    const QString path = QString::fromUtf8(largestAsset().path);
    cache.resolve(path);  // the first request decompresses (see DecompressLargestAsset)
    qint64 bytes = 0;
    for (auto _ : state) {
        auto a = cache.resolve(path);
        bytes += a ? a->bytes.size() : 0;
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(largestAsset().path);
}
BENCHMARK(ServeLargestAsset)->Unit(benchmark::kMicrosecond);

// Decompressing the largest asset: what every request cost before the cache,
// and what its first request costs now.
static void DecompressLargestAsset(benchmark::State &state) {
    const QString path = QString::fromUtf8(largestAsset().path);
    qint64 bytes = 0;
    for (auto _ : state) {
        auto a = resolveAsset(assetTable(), path);
        bytes += a ? a->bytes.size() : 0;
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(largestAsset().path);
}
BENCHMARK(DecompressLargestAsset)->Unit(benchmark::kMillisecond);

// The same file read from the built front end on disk (page cache warm after
// the first iteration): what serving from memory has to beat.
static void DiskReadLargestAsset(benchmark::State &state) {
    const AssetEntry *largest = &largestAsset();
    const QString file = QStringLiteral(LUMORA_UI_DIST) + QString::fromUtf8(largest->path);
    qint64 bytes = 0;
    for (auto _ : state) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the built front end is not on disk");
            break;
        }
        bytes += f.readAll().size();
    }
    state.SetBytesProcessed(bytes);
    state.SetLabel(largest->path);
}
BENCHMARK(DiskReadLargestAsset)->Unit(benchmark::kMicrosecond);

static void QueueSendReceive(benchmark::State &state) {
    auto [tx, rx] = TextChannel::create();
    const QString text = QStringLiteral("7http://127.0.0.1/a.png?width=100&height=100");
    for (auto _ : state) {
        tx.send(text);
        benchmark::DoNotOptimize(rx.tryReceive());
    }
}
BENCHMARK(QueueSendReceive);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
