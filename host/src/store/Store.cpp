#include "store/Store.h"

#include "logging/Log.h"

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

// Owns one prepared statement for a scope. stmt is null when preparing failed, so callers test it
// before bind and step; finalizing null does nothing.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    Statement(sqlite3 *db, const char *sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    bool bind(int i, const QByteArray &b) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as key.toUtf8() may be
        // gone by the time of the step.
        return sqlite3_bind_blob(stmt, i, b.constData(), int(b.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
};

// Makes `path` (if missing) a file only its owner can read and write, and
// takes that mode on an existing one (and its journal files).
void restrictToOwner(const QString &path) {
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
#ifdef Q_OS_UNIX
    // Creating with 0600 means a new file never exists with a wider mode. Without O_TRUNC an
    // existing database keeps its content.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#endif
    for (const char *suffix : {"", "-wal", "-shm"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFile::exists(f)) QFile::setPermissions(f, mode);
    }
}

}  // namespace

std::shared_ptr<Store> Store::open(const QString &directory, QString *error) {
    if (!QDir().mkpath(directory)) {
        if (error) *error = QStringLiteral("cannot create %1").arg(directory);
        return nullptr;
    }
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
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed; a null one means SQLite could not allocate it.
        if (error) *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // A statement waits up to 5000 ms for another connection's lock before it fails as busy.
    sqlite3_busy_timeout(db, 5000);
    // From here the Store owns db, so the failure return below closes it through the destructor.
    // The error text is read before that happens.
    std::shared_ptr<Store> store(new Store(db));
    // FULL synchronisation: a commit is on disk before insert() returns.
    if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA synchronous=FULL") ||
        !store->exec("CREATE TABLE IF NOT EXISTS kv (key BLOB PRIMARY KEY, value BLOB NOT NULL)")) {
        if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
        return nullptr;
    }
    return store;
}

// The database lives as long as its connection, so each call starts with an empty one and a plain
// CREATE TABLE cannot meet an existing table.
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

// Takes no lock: it runs only while a store is being opened, before a caller has the pointer.
bool Store::exec(const char *sql) {
    char *msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        log::warn(log::Base, "store: {} failed: {}", sql, msg ? msg : "?");
        sqlite3_free(msg);
        return false;
    }
    return true;
}

Store::Read Store::get(const QString &key) {
    std::lock_guard lock(mutex_);
    // Declared after the lock, so the statement is finalized before the mutex is released.
    Statement st(db_, "SELECT value FROM kv WHERE key = ?1");
    if (!st.stmt || !st.bind(1, key.toUtf8())) return {Status::Error, {}};
    switch (sqlite3_step(st.stmt)) {
    case SQLITE_ROW: {
        // The pointer belongs to the statement, so the bytes are copied into the QByteArray before
        // st goes. A zero-length value comes back as null with n = 0 and still counts as Ok.
        const void *p = sqlite3_column_blob(st.stmt, 0);
        const int n = sqlite3_column_bytes(st.stmt, 0);
        return {Status::Ok, QByteArray(static_cast<const char *>(p), n)};
    }
    case SQLITE_DONE: return {Status::Absent, {}};
    default: return {Status::Error, {}};
    }
}

bool Store::insert(const QString &key, const QString &value) {
    return insertBytes(key.toUtf8(), value.toUtf8());
}

bool Store::insertBytes(const QByteArray &key, const QByteArray &value) {
    std::lock_guard lock(mutex_);
    // An existing key has its value replaced. No transaction is opened around it, so the statement
    // commits by itself, and SQLITE_DONE means the commit went through.
    Statement st(db_, "INSERT OR REPLACE INTO kv (key, value) VALUES (?1, ?2)");
    return st.stmt && st.bind(1, key) && st.bind(2, value) && sqlite3_step(st.stmt) == SQLITE_DONE;
}

bool Store::remove(const QString &key) {
    std::lock_guard lock(mutex_);
    Statement st(db_, "DELETE FROM kv WHERE key = ?1");
    return st.stmt && st.bind(1, key.toUtf8()) && sqlite3_step(st.stmt) == SQLITE_DONE;
}

std::optional<QString> utf8Text(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call. The decoding happens on conversion to QString, so hasError() is asked only after that.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

}  // namespace lumora
