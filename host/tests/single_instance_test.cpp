// One program per data folder: where the later starts find the first one,
// and what a start says when it cannot hold the folder at all.

#include "app/SingleInstance.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace lumora;

namespace {

// XDG_RUNTIME_DIR for as long as the object lives.
class RuntimeDir {
public:
    explicit RuntimeDir(const QString &path) : previous_(qgetenv("XDG_RUNTIME_DIR")) {
        if (path.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", path.toUtf8());
    }
    ~RuntimeDir() {
        if (previous_.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previous_);
    }

private:
    QByteArray previous_;
};

mode_t modeOf(const QString &path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode;
}

}  // namespace

// The socket a later start talks to lies in the user's runtime folder (or,
// without one, in the data folder), never at a guessable name in the shared
// temporary folder, and only its owner may connect.
TEST(SingleInstance, LaterStartsFindTheFirstThroughAnOwnerOnlySocket) {
    QTemporaryDir data, runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const bool withRuntime : {true, false}) {
        SCOPED_TRACE(withRuntime ? "XDG_RUNTIME_DIR set" : "no XDG_RUNTIME_DIR");
        RuntimeDir env(withRuntime ? runtime.path() : QString());
        const QString socket = SingleInstance::socketName(data.path());
        EXPECT_EQ(QFileInfo(socket).absolutePath(), withRuntime ? runtime.path() : data.path());

        SingleInstance first(data.path());
        const auto claimed = first.claim();
        ASSERT_TRUE(claimed) << claimed.error().text.toStdString();
        EXPECT_EQ(claimed.value(), SingleInstance::Outcome::First);
        int shown = 0;
        first.listen([&] { ++shown; });
        ASSERT_TRUE(QFileInfo::exists(socket));
        EXPECT_TRUE(S_ISSOCK(modeOf(socket)));
        EXPECT_EQ(modeOf(socket) & 0077, 0u) << std::oct << modeOf(socket);

        SingleInstance second(data.path());
        std::optional<Result<SingleInstance::Outcome>> answer;
        // The first answers on this thread's event loop: ask from another.
        std::thread asking([&] { answer.emplace(second.claim(5000)); });
        test::waitUntil([&] { return shown == 1; }, 10000);
        asking.join();
        ASSERT_TRUE(answer && *answer) << (answer ? answer->error().text.toStdString() : "no answer");
        EXPECT_EQ(answer->value(), SingleInstance::Outcome::Signalled);
        EXPECT_EQ(shown, 1);
    }
}

// A folder where no lock can be made is said to be just that, not taken for
// another running program.
TEST(SingleInstance, AFolderThatCannotHoldTheLockIsSaidPlainly) {
    test::ScopedWorkDir wd;
    QFile blocker(wd.file("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SingleInstance instance(wd.file("not-a-folder/data"));
    const auto claimed = instance.claim(500);
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.error().code, "no-lock");
    EXPECT_TRUE(claimed.error().text.contains("cannot make the lock file"))
        << claimed.error().text.toStdString();
    EXPECT_FALSE(claimed.error().text.contains("another")) << claimed.error().text.toStdString();
}
