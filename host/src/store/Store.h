#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

namespace lumora {

// The host's persistent key-value store: one SQLite database in WAL mode.
// Every write is committed durably before it returns, so a value the host has
// acknowledged survives the process being killed right afterwards. All calls
// are serialised inside; handles may be shared across threads.
class Store {
public:
    static constexpr const char *DirectoryName = "lumora_store";

    // Opens (creating if needed) the store in `directory`.
    static Result<std::shared_ptr<Store>> open(const QString &directory);
    // A store that lives in memory only (fuzzing, benchmarks).
    static std::shared_ptr<Store> openInMemory();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // The value of `key`; nullopt when the key is absent.
    Result<std::optional<QByteArray>> read(const QString &key);
    Result<void> write(const QString &key, const QString &value);
    // Raw bytes, for values that did not come from this program's text.
    Result<void> writeBytes(const QByteArray &key, const QByteArray &value);
    // Erasing an absent key is success.
    Result<void> erase(const QString &key);

private:
    explicit Store(sqlite3 *db);
    Result<void> exec(const char *sql);

    std::mutex mutex_;
    sqlite3 *db_;
};

// Strict UTF-8 decoding: an error for bytes that are not valid UTF-8.
Result<QString> textOf(const QByteArray &bytes);

}  // namespace lumora
