#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

// Owns one prepared statement for a scope. If preparing fails, `stmt` stays null, which callers
// test before binding; finalizing null does nothing.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    // Positions count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, which matters because
    // callers pass temporaries such as key.toUtf8() that are gone before the step.
    bool bind(int i, const QByteArray &b) {
        return sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
};

// Makes `path` (if missing) a file only its owner can read and write, and
// takes that mode on an existing one (and its journal files).
void restrictToOwner(const QString &path) {
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#ifdef Q_OS_UNIX
    // Without O_TRUNC an existing database keeps its contents; a missing one is born with mode
    // 0600 instead of getting it afterwards.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#endif
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFile::exists(f)) QFile::setPermissions(f, mode);
    }
}

}  // namespace

Result<std::shared_ptr<Store>> Store::open(const QString &directory) {
    if (!QDir().mkpath(directory)) return fail("io", QStringLiteral("cannot create %1").arg(directory));
    // The store holds the sign-in token: its folder and files are the
    // user's alone. SQLite gives its journal files the database's mode.
    QFile::setPermissions(directory,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = QDir(directory).filePath(QStringLiteral("store.db"));
    // Must come before sqlite3_open_v2, which would otherwise create a missing file with its own
    // default mode.
    restrictToOwner(path);
    const QByteArray file = path.toUtf8();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle: its message is copied first, then the handle is
        // closed. It is null only when SQLite could not allocate it.
        Error error = fail("io", QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory"));
        sqlite3_close(db);
        return error;
    }
    sqlite3_busy_timeout(db, 5000);
    // From here the Store owns the handle, so an early return below closes it.
    std::shared_ptr<Store> store(new Store(db));
    // FULL synchronisation: a commit is on disk before write() returns.
    for (const char *sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS kv (key BLOB PRIMARY KEY, value BLOB NOT NULL)"}) {
        if (auto done = store->exec(sql); !done) return done.error();
    }
    return store;
}

std::shared_ptr<Store> Store::openInMemory() {
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::shared_ptr<Store> store(new Store(db));
    if (!store->exec("CREATE TABLE kv (key BLOB PRIMARY KEY, value BLOB NOT NULL)")) return nullptr;
    return store;
}

Store::Store(sqlite3 *db) : db_(db) {}

Store::~Store() { sqlite3_close(db_); }

// Takes no lock: it runs only while a store is being opened, before anybody else holds it. The
// message is allocated by SQLite and must be freed once copied.
Result<void> Store::exec(const char *sql) {
    char *msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        Error error =
            fail("sqlite",
                 QStringLiteral("%1 failed: %2").arg(QLatin1String(sql), QString::fromUtf8(msg ? msg : "?")));
        sqlite3_free(msg);
        return error;
    }
    return {};
}

Result<std::optional<QByteArray>> Store::read(const QString &key) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "SELECT value FROM kv WHERE key = ?1");
    if (!st.stmt || !st.bind(1, key.toUtf8())) return fail("sqlite", QString::fromUtf8(sqlite3_errmsg(db_)));
    switch (sqlite3_step(st.stmt)) {
    case SQLITE_ROW: {
        // The pointer belongs to the statement, so the bytes are copied before it is finalized. An
        // empty value has n = 0 and still gives a filled optional, unlike an absent key.
        const void *p = sqlite3_column_blob(st.stmt, 0);
        const int n = sqlite3_column_bytes(st.stmt, 0);
        return std::optional<QByteArray>(QByteArray(static_cast<const char *>(p), n));
    }
    case SQLITE_DONE: return std::optional<QByteArray>();
    default: return fail("sqlite", QString::fromUtf8(sqlite3_errmsg(db_)));
    }
}

Result<void> Store::write(const QString &key, const QString &value) {
    return writeBytes(key.toUtf8(), value.toUtf8());
}

Result<void> Store::writeBytes(const QByteArray &key, const QByteArray &value) {
    std::lock_guard lock(mutex_);
    // A key already present has its row replaced. No transaction is open, so the step that answers
    // SQLITE_DONE has also committed.
    Statement st(db_, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
    if (st.stmt && st.bind(1, key) && st.bind(2, value) && sqlite3_step(st.stmt) == SQLITE_DONE) return {};
    return fail("sqlite", QString::fromUtf8(sqlite3_errmsg(db_)));
}

Result<void> Store::erase(const QString &key) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "DELETE FROM kv WHERE key = ?1");
    if (st.stmt && st.bind(1, key.toUtf8()) && sqlite3_step(st.stmt) == SQLITE_DONE) return {};
    return fail("sqlite", QString::fromUtf8(sqlite3_errmsg(db_)));
}

Result<QString> textOf(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error: the bytes C3 A9 decode to one
    // letter, C3 alone fails. Decoding happens on conversion to QString, so hasError() must be
    // asked after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return fail("encoding", QStringLiteral("stored value is not text"));
    return text;
}

}  // namespace lumora
