#pragma once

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

    enum class Status { Ok, Absent, Error };
    struct Read {
        Status status = Status::Error;
        QByteArray value;
    };

    // Opens (creating if needed) the store in `directory`. Returns null and
    // sets *error when it cannot be opened.
    static std::shared_ptr<Store> open(const QString &directory, QString *error = nullptr);
    // A store that lives in memory only (fuzzing, benchmarks).
    static std::shared_ptr<Store> openInMemory();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    Read get(const QString &key);
    bool insert(const QString &key, const QString &value);
    // Raw bytes, for values that did not come from this program's text.
    bool insertBytes(const QByteArray &key, const QByteArray &value);
    // Removing an absent key is success.
    bool remove(const QString &key);

private:
    explicit Store(sqlite3 *db);
    bool exec(const char *sql);

    std::mutex mutex_;
    sqlite3 *db_;
};

// Strict UTF-8 decoding: nothing for bytes that are not valid UTF-8.
std::optional<QString> utf8Text(const QByteArray &bytes);

}  // namespace lumora
