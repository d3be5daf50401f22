#include "app/DataFolder.h"
#include "store/Keys.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    bool had_;
    QByteArray old_;
};

}  // namespace

TEST(DataFolder, OnlyTheSwitchAsksForIt) {
    struct Case {
        std::vector<const char *> args;
        bool expected;
    } cases[] = {
        {{"lumora"}, false},
        {{"lumora", "--data-folder"}, true},
        {{"lumora", "--no-sandbox", "--data-folder"}, true},
        {{"lumora", "--data-folder=/tmp"}, false},
        {{"--data-folder"}, false},  // the program's own name is not a switch
    };
    for (Case &c : cases)
        EXPECT_EQ(startedForDataFolder(int(c.args.size()), const_cast<char **>(c.args.data())), c.expected)
            << c.args.size();
}

// The folder is made and entered; the installed logging configuration is
// copied in (editable) only when none is there, so the user's edits stay.
TEST(DataFolder, EnteredWithTheDefaultLoggingConfigurationOnFirstStart) {
    test::ScopedWorkDir wd;
    const QString installed = wd.file("share/log4rs.yaml");
    QDir().mkpath(wd.file("share"));
    writeFile(installed, "refresh_rate: 30 seconds\n");
    QFile::setPermissions(installed, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    const QString folder = wd.file("home/.local/share/LUMORA");

    const auto entered = enterDataFolder(folder, installed, "log4rs.yaml");
    ASSERT_TRUE(entered) << entered.error().text.toStdString();
    EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
    EXPECT_EQ(test::readFile(QDir(folder).filePath("log4rs.yaml")), "refresh_rate: 30 seconds\n");
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath("log4rs.yaml")).isWritable());

    writeFile(QDir(folder).filePath("log4rs.yaml"), "edited by the user\n");
    ASSERT_TRUE(enterDataFolder(folder, installed, "log4rs.yaml"));
    EXPECT_EQ(test::readFile(QDir(folder).filePath("log4rs.yaml")), "edited by the user\n");

    // No installed default: the folder is still entered, with no configuration.
    const QString other = wd.file("elsewhere/LUMORA");
    ASSERT_TRUE(enterDataFolder(other, wd.file("missing.yaml"), "log4rs.yaml"));
    EXPECT_FALSE(QFile::exists(QDir(other).filePath("log4rs.yaml")));
}

TEST(DataFolder, AFolderThatCannotBeMadeIsRefused) {
    test::ScopedWorkDir wd;
    writeFile(wd.file("a-file"), "x");
    const auto entered = enterDataFolder(wd.file("a-file/LUMORA"), QString(), "log4rs.yaml");
    ASSERT_FALSE(entered);
    EXPECT_TRUE(entered.error().text.contains(wd.file("a-file/LUMORA")))
        << entered.error().text.toStdString();
    EXPECT_EQ(QDir::currentPath(), QDir(wd.path()).path());
}

// "Clear cache" empties the cache folder: its default must never be the data
// folder (the store) nor hold it, nor lie inside it.
TEST(DataFolder, TheCacheDefaultIsApartFromTheDataFolder) {
    test::ScopedWorkDir wd;
    ScopedEnv data("XDG_DATA_HOME", wd.file("data").toUtf8());
    ScopedEnv cache("XDG_CACHE_HOME", wd.file("cache").toUtf8());
    const QString folder = QDir::cleanPath(dataFolder());
    const QString cacheFolder =
        QDir::cleanPath(QDir::fromNativeSeparators(keys::cacheDefault(localAppDataFolder())));
    EXPECT_EQ(folder, QDir::cleanPath(wd.file("data/LUMORA")));
    EXPECT_NE(folder, cacheFolder);
    EXPECT_FALSE(folder.startsWith(cacheFolder + '/')) << cacheFolder.toStdString();
    EXPECT_FALSE(cacheFolder.startsWith(folder + '/')) << folder.toStdString();
}

// The program's own files (update packages, the engine's cache) get a
// folder beside the store that only the user may enter, also when an
// earlier run left it open to others.
TEST(DataFolder, ThePrivateFolderIsTheUsersAlone) {
    test::ScopedWorkDir wd;
    QDir().mkpath(wd.file("lumora_private"));
    QFile::setPermissions(wd.file("lumora_private"), QFileDevice::Permissions(0x7755));
    const auto made = preparePrivateFolder(wd.path());
    ASSERT_TRUE(made) << made.error().text.toStdString();
    EXPECT_EQ(made.value(), QDir::cleanPath(wd.file("lumora_private")));
    EXPECT_EQ(QFile::permissions(made.value()) & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QFile blocker(wd.file("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto refused = preparePrivateFolder(wd.file("blocked"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, "io");
    EXPECT_TRUE(refused.error().text.contains("blocked/lumora_private"))
        << refused.error().text.toStdString();
}
