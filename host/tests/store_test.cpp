/*
 * Opens real stores in temporary folders and checks what a caller can rely on: empty and absent
 * entries stay apart, bytes that are not UTF-8 come back unchanged, and data is found again after
 * a reopen or after the writing process is killed. Each test has its own working folder, so no
 * data passes between them. A read gives a result around an optional, which keeps a failed read,
 * an absent key and an empty value distinct.
 */
#include "store/Store.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

using namespace lumora;

namespace {

// A failed open is recorded here with its error text but does not end the calling test. The caller
// gets null and must check it before use.
std::shared_ptr<Store> openIn(const QString &dir) {
    auto store = Store::open(dir);
    EXPECT_TRUE(store) << (store ? "" : store.error().text.toStdString());
    return store ? store.value() : nullptr;
}

}  // namespace

TEST(Store, InsertReplaceRemoveAndAbsentKeys) {
    test::ScopedWorkDir wd;
    auto store = openIn(wd.file("s"));
    ASSERT_TRUE(store);

    EXPECT_EQ(store->read("language").value(), std::nullopt);
    ASSERT_TRUE(store->write("language", "zh"));
    ASSERT_TRUE(store->write("language", "en"));  // replaces
    EXPECT_EQ(store->read("language").value(), QByteArray("en"));

    // Empty key and empty value are ordinary entries, distinct from absence.
    ASSERT_TRUE(store->write("", ""));
    // An absent key would give nullopt, which does not equal an empty QByteArray, so this also
    // proves that the entry exists.
    EXPECT_EQ(store->read("").value(), QByteArray());

    // Text round-trips as UTF-8.
    ASSERT_TRUE(store->write("cache", QString::fromUtf8("C:\\用户\\LUMORA")));
    EXPECT_EQ(textOf(*store->read("cache").value()).value(), QString::fromUtf8("C:\\用户\\LUMORA"));

    EXPECT_TRUE(store->erase("language"));
    EXPECT_EQ(store->read("language").value(), std::nullopt);
    EXPECT_TRUE(store->erase("never-there"));  // removing an absent key is success
}

TEST(Store, NonUtf8ValueIsReportedNotCrashedOn) {
    test::ScopedWorkDir wd;
    auto store = openIn(wd.file("s"));
    ASSERT_TRUE(store);
    // The length is given because the bytes are raw data: three invalid ones, a space and the five
    // letters make 9.
    const QByteArray bad("\xff\xfe\x80 bytes", 9);
    ASSERT_TRUE(store->writeBytes("token", bad));
    const auto r = store->read("token");
    ASSERT_TRUE(r && r.value());
    EXPECT_EQ(*r.value(), bad);
    const auto text = textOf(*r.value());
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().code, "encoding");
    EXPECT_EQ(textOf(QByteArray("plain")).value(), QStringLiteral("plain"));
}

TEST(Store, ReopenSeesEarlierWritesAndTwoHandlesShareOneStore) {
    test::ScopedWorkDir wd;
    {
        // This pointer goes out of scope before the second open, so the value is read through a
        // newly opened handle.
        auto a = openIn(wd.file("s"));
        ASSERT_TRUE(a && a->write("onTopMain", "0"));
    }
    auto b = openIn(wd.file("s"));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->read("onTopMain").value(), QByteArray("0"));
}

TEST(Store, UnopenableDirectoryFails) {
    test::ScopedWorkDir wd;
    // A regular file stands where a parent folder is needed, so creating "sub" below it fails
    // whatever the user's permissions are.
    QFile blocker(wd.file("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto store = Store::open(wd.file("file/sub"));
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().code, "io");
    EXPECT_FALSE(store.error().text.isEmpty());
}

// A write that returned success must survive the process dying right after.
TEST(Store, AcknowledgedWriteSurvivesKill9) {
    test::ScopedWorkDir wd;
    const QString dir = wd.file("s");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens the store itself, after the fork, so the parent holds no handle
        // inherited by or shared with it.
        auto store = Store::open(dir).value();
        bool ok = store && store->write("token", "abc") && store->write("accountId", "42");
        const char c = ok ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // Staying here keeps the store's destructor from running, so no orderly close can help the
        // data reach the disk.
        pause();  // wait to be killed, store still open
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    kill(child, SIGKILL);
    // Waiting makes sure the child is gone, and its file locks with it, before the store is opened
    // again.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);

    auto store = openIn(dir);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->read("token").value(), QByteArray("abc"));
    EXPECT_EQ(store->read("accountId").value(), QByteArray("42"));
}

// The store holds the sign-in token: other users of the machine read none of
// it, whatever the umask, and a store made by an older version is tightened.
TEST(Store, FolderAndFilesAreTheOwnersAlone) {
    test::ScopedWorkDir wd;
    // Under this umask new folders would commonly get 0755 and files 0644, so the exact modes
    // expected below cannot come from the umask.
    const mode_t previous = ::umask(022);
    const QString dir = wd.file("lumora_store");
    {
        auto store = Store::open(dir).value();
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->write("token", "t"));
    }
    // Gives -1 when stat fails, so a missing file cannot match an expected mode.
    const auto mode = [](const QString &path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(dir), 0700);
    EXPECT_EQ(mode(dir + "/store.db"), 0600);

    // An older store, readable by all: opened again, it is the owner's alone.
    ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir + "/store.db").constData(), 0644), 0);
    {
        auto store = Store::open(dir).value();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->read("token").value(), QByteArray("t"));
        ASSERT_TRUE(store->write("token", "u"));
        // Checked while the store is open and just written to, since SQLite normally deletes this
        // file when the last connection closes.
        EXPECT_EQ(mode(dir + "/store.db-wal"), 0600);
    }
    EXPECT_EQ(mode(dir), 0700);
    EXPECT_EQ(mode(dir + "/store.db"), 0600);
    ::umask(previous);
}
