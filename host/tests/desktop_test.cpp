// How the program meets the desktop: its command line, the tray's texts and
// where the tray opens the main window, and the answers that end a start
// before anything is made.

#include "app/StartOptions.h"
#include "app/StringTable.h"
#include "app/Tray.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

using namespace lumora;

TEST(StartOptions, SwitchesAndWhoStartedIt) {
    struct Case {
        std::vector<const char *> args;
        bool help, version, dataFolder, byAddin, showsMain;
    } cases[] = {
        {{"lumora"}, false, false, false, false, false},  // a terminal or the tests: hidden, as before
        {{"lumora", "--data-folder"}, false, false, true, false, true},  // the menu entry
        {{"lumora", "--data-folder", "--by-addin"}, false, false, true, true, false},
        {{"lumora", "--by-addin", "--no-sandbox"}, false, false, false, true, false},
        {{"lumora", "--help"}, true, false, false, false, false},
        {{"lumora", "-h", "--data-folder"}, true, false, true, false, true},
        {{"lumora", "--version"}, false, true, false, false, false},
        {{"--version"}, false, false, false, false, false},  // the program's own name is not a switch
        {{"lumora", "--versions", "--help=x"}, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const StartOptions o = StartOptions::parse(int(c.args.size()), const_cast<char **>(c.args.data()));
        const std::string line = c.args.size() > 1 ? c.args[1] : c.args[0];
        EXPECT_EQ(o.help, c.help) << line;
        EXPECT_EQ(o.version, c.version) << line;
        EXPECT_EQ(o.dataFolder, c.dataFolder) << line;
        EXPECT_EQ(o.byAddin, c.byAddin) << line;
        EXPECT_EQ(o.showsMainAtStart(), c.showsMain) << line;
        EXPECT_EQ(o.answersOnly(), c.help || c.version) << line;
    }
}

TEST(Tray, TextsInThePagesLanguage) {
    const StringTable &strings = StringTable::builtIn();
    struct Case {
        TrayStatus status;
        std::vector<QString> tooltipHas;
        QString openMain, quit;
    } cases[] = {
        {{false, false, {}, {}},
         {QStringLiteral("未连接演示程序"), QStringLiteral("未登录")},
         QStringLiteral("账号"),
         QStringLiteral("退出")},
        {{true, true, QStringLiteral("demo@example.com"), QStringLiteral("zh")},
         {QStringLiteral("已连接演示程序"), QStringLiteral("已登录：demo@example.com")},
         QStringLiteral("素材库"),
         QStringLiteral("退出")},
        {{true, true, {}, QStringLiteral("en")},
         {QStringLiteral("Presentation program connected"), QStringLiteral("Signed in")},
         QStringLiteral("Material Library"),
         QStringLiteral("Quit")},
        {{false, true, QStringLiteral("13800000002"), QStringLiteral("en")},
         {QStringLiteral("No presentation program connected"), QStringLiteral("Signed in as 13800000002")},
         QStringLiteral("Material Library"),
         QStringLiteral("Quit")},
        {{false, false, QStringLiteral("left@example.com"), QStringLiteral("en")},
         {QStringLiteral("Not signed in")},
         QStringLiteral("Account"),
         QStringLiteral("Quit")},
    };
    for (const Case &c : cases) {
        const TrayTexts t = trayTexts(c.status, strings);
        for (const QString &part : c.tooltipHas)
            EXPECT_TRUE(t.tooltip.contains(part)) << qPrintable(t.tooltip);
        EXPECT_EQ(t.openMain, c.openMain);
        EXPECT_EQ(t.quit, c.quit);
        // No key shows through: every menu text was found in the table.
        for (const QString &text : {t.settings, t.help, t.about, t.quit})
            EXPECT_FALSE(text.contains(u'-')) << qPrintable(text);
        if (!c.status.signedIn) {
            EXPECT_FALSE(t.tooltip.contains(QStringLiteral("left@example.com")));
        }
    }
    EXPECT_EQ(mainRouteFor(true), QStringLiteral("/online_material"));
    EXPECT_EQ(mainRouteFor(false), QStringLiteral("/4"));
}

TEST(StringTable, MissingKeysShowTheKeyAndPlaceholdersAreFilled) {
    const StringTable strings(R"({"a": "甲 {{n}}"})", R"({"a": "A {{n}}"})");
    EXPECT_EQ(
        strings.text(QStringLiteral("zh"), QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("1")),
        QStringLiteral("甲 1"));
    EXPECT_EQ(
        strings.text(QStringLiteral("en"), QStringLiteral("a"), QStringLiteral("n"), QStringLiteral("2")),
        QStringLiteral("A 2"));
    EXPECT_EQ(strings.text(QString(), QStringLiteral("a")),
              QStringLiteral("甲 {{n}}"));  // Chinese by default
    EXPECT_EQ(strings.text(QStringLiteral("en"), QStringLiteral("nope")), QStringLiteral("nope"));
    const StringTable broken("not json", "[]");
    EXPECT_EQ(broken.text(QStringLiteral("zh"), QStringLiteral("a")), QStringLiteral("a"));
}

// --help and --version answer and end, in any folder, without a display,
// making nothing there.
TEST(StartOptions, HelpAndVersionAnswerAndTouchNothing) {
    test::ScopedWorkDir dir;
    for (const char *sw : {"--help", "--version"}) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.file(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(LUMORA_HOST_BINARY),
                {QString::fromLatin1(sw), QStringLiteral("--data-folder")});
        ASSERT_TRUE(p.waitForFinished(10000)) << sw;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << sw;
        EXPECT_EQ(p.exitCode(), 0) << sw << p.readAllStandardError().constData();
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        if (QByteArray(sw) == "--help")
            EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: lumora "))) << qPrintable(out);
        else
            EXPECT_TRUE(out.startsWith(QStringLiteral("lumora " LUMORA_VERSION))) << qPrintable(out);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList())
            << sw;
    }
}
