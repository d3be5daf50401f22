/*
 * Exercises the logger from its YAML configuration to the bytes it writes. The tests typically
 * write a configuration into a temporary work folder, install it with log::configureFromFile, log
 * a few lines and compare the resulting files or the captured standard output. Relative appender
 * paths end up inside that work folder. The installed configuration is shared by the whole
 * process, so a test that replaces it also holds a ResetLogging, which puts the run's own
 * configuration back when the test ends, even when an assertion ends it early.
 */
#include "bridge/CommandTable.h"
#include "bridge/Commands.h"
#include "bridge/Executor.h"
#include "fakes.h"
#include "link/LinkHandler.h"
#include "logging/Log.h"
#include "logging/LogInstall.h"
#include "logging/LogWatch.h"
#include "store/Store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumora;

namespace {

// Replaces whatever the file held. The QFile closes on return, so the text is on disk before the
// logger reads it. A failed ASSERT here leaves only this helper, not the calling test, which goes
// on without the file.
void writeText(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Restores the run's configuration so other tests log as usual.
struct ResetLogging {
    // Declare this after the ScopedWorkDir: locals are destroyed in reverse order, so logging is
    // switched back before the folder holding its open files goes away.
    ~ResetLogging() { test::restoreLogging(); }
};

}  // namespace

TEST(Logging, MaximumLevelWarningDropsInfoAndKeepsWarnings) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // The root level is inclusive: warn lets warnings and errors through and drops info. The level
    // is spelled warn here, but {l} prints it as warning, which is what the expected lines
    // contain.
    writeText(wd.file("log.yaml"), R"(
appenders:
  file:
    kind: file
    path: out/host.log
    encoder:
      pattern: "{l} {t} - {m}{n}"
root:
  level: warn
  appenders: [file]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    log::info(log::Base, "Connection failed.");
    log::warn(log::Base, "Signal sent error");
    log::error(log::Base, "failed to insert");
    const QByteArray out = test::readFile(wd.file("out/host.log"));
    EXPECT_FALSE(out.contains("Connection failed."));
    EXPECT_TRUE(out.contains("warning base - Signal sent error\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("error base - failed to insert\n"));
}

// Info lines are batched, but reach the file by themselves soon after they
// are written, also after a quiet spell in which the flusher slept.
TEST(Logging, BatchedLinesReachTheFileWithoutAnExplicitFlush) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    writeText(wd.file("log.yaml"), R"(
appenders:
  file:
    kind: file
    path: out/host.log
    encoder:
      pattern: "{m}{n}"
root:
  level: info
  appenders: [file]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    // Opens the file anew on each poll, so it sees the current content. A file that does not exist
    // yet counts as "not there yet" and not as a failure.
    const auto onDisk = [&](const char *line) {
        QFile f(wd.file("out/host.log"));  // read without flushing
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(line);
    };
    // The first line covers a logger that has just been installed; the second is written after the
    // pause below, so it arrives only if a new line wakes the sleeping flusher.
    for (const char *line : {"first batch", "after a quiet spell"}) {
        log::info(log::Base, "{}", line);
        EXPECT_TRUE(test::waitUntil([&] { return onDisk(line); }, 5000)) << line;
        QThread::msleep(700);  // longer than a batch: the flusher goes back to sleep
    }
}

TEST(Logging, PerTargetLoggersRouteAndAdditivity) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // Targets form a tree separated by "::". lumora_l::commands has its own level, which overrides
    // the error level of its parent, and additive: false keeps its lines out of the root's
    // appender. lumora_l names no appender, so what passes its level goes to the root's file. The
    // 1 mb limit is far from reached, so nothing rolls here.
    writeText(wd.file("log.yaml"), R"(
refresh_rate: 30 seconds
appenders:
  all:
    kind: file
    path: all.log
    encoder: {pattern: "{t}|{m}{n}"}
  pages:
    kind: rolling_file
    path: pages.log
    encoder: {pattern: "[{l}] {m}{n}"}
    policy:
      kind: compound
      trigger: {kind: size, limit: 1 mb}
      roller: {kind: fixed_window, pattern: "pages.{}.log", count: 3}
root:
  level: info
  appenders: [all]
loggers:
  lumora_l::commands:
    level: info
    appenders: [pages]
    additive: false
  lumora_l:
    level: error
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    EXPECT_EQ(log::installedRefreshRate(), std::chrono::seconds(30));
    log::info(log::Commands, "[App] x");
    log::info(log::Ipc, "Show the main window");  // "lumora_l" caps it at error
    log::error(log::Ipc, "ipc error");
    log::info(log::Base, "succeed to config log");
    const QByteArray all = test::readFile(wd.file("all.log"));
    const QByteArray pages = test::readFile(wd.file("pages.log"));
    // Comparing the whole content also shows that no other target's line strayed into this file.
    EXPECT_EQ(pages, QByteArray("[info] [App] x\n"));
    EXPECT_FALSE(all.contains("[App] x"));  // not additive
    EXPECT_FALSE(all.contains("Show the main window"));
    // The target lumora_l::lumora_ipc has no entry of its own: it takes the error level from
    // lumora_l and the appender from the root. The target base lies outside lumora_l, so the
    // root's info level applies to it.
    EXPECT_TRUE(all.contains("lumora_l::lumora_ipc|ipc error\n"));
    EXPECT_TRUE(all.contains("base|succeed to config log\n"));
}

// A file that cannot be used at all gives way to the console; a file with a
// part the host cannot honour applies with that part fallen back. Either
// way a warning names the file and the problem.
TEST(Logging, MissingOrBrokenFileFallsBackWithAWarningNamingIt) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // A table of broken files. The partly flag serves twice: it makes the loop append a root
    // section that uses appender x, and it is the result expected from configureFromFile. Similar
    // mistakes can differ in cost: an unknown filter kind loses only that filter, while an unknown
    // level in a threshold filter rejects the whole file.
    struct Case {
        const char *name;
        QByteArray content;  // null: file absent
        const char *says;
        bool partly = false;  // the file applies, only the part named falls back
    } cases[] = {
        {"absent.yaml", QByteArray(), "is missing"},
        {"syntax.yaml", "appenders: [unclosed", "is unusable"},
        {"kind.yaml", "appenders:\n  x:\n    kind: syslog\n", "unknown kind syslog", true},
        {"level.yaml", "root:\n  level: loud\n", "unknown level"},
        {"ref.yaml", "root:\n  appenders: [nowhere]\n", "unknown appender nowhere"},
        {"filter.yaml", "appenders:\n  x:\n    kind: console\n    filters: [{kind: regex, pattern: a}]\n",
         "unknown filter kind regex", true},
        {"threshold.yaml",
         "appenders:\n  x:\n    kind: console\n    filters: [{kind: threshold, level: loud}]\n",
         "unknown level"},
        {"gzip.yaml",
         "appenders:\n  x:\n    kind: rolling_file\n    path: a.log\n    policy:\n      trigger: {kind: "
         "size, limit: "
         "1 mb}\n      roller: {kind: fixed_window, pattern: \"a.{}.log.gz\", count: 3}\n",
         "compressed", true},
        {"window.yaml",
         "appenders:\n  x:\n    kind: rolling_file\n    path: a.log\n    policy:\n      trigger: {kind: "
         "size, limit: "
         "1 mb}\n      roller: {kind: fixed_window, pattern: a.log.old, count: 3}\n",
         "{}"},
        {"trigger.yaml",
         "appenders:\n  x:\n    kind: rolling_file\n    path: a.log\n    policy:\n      trigger: {kind: "
         "time, "
         "interval: 1 day}\n      roller: {kind: delete}\n",
         "unknown trigger kind time", true},
    };
    for (const Case &c : cases) {
        const QString path = wd.file(c.name);
        // A null QByteArray differs from an empty one: null means that the file is not written at
        // all, which is the absent.yaml case.
        if (!c.content.isNull())
            writeText(path, c.partly ? c.content + "root:\n  appenders: [x]\n" : c.content);
        // Several cases log to the same a.log. A leftover from an earlier case would contain
        // "still logging" and could satisfy the checks below by itself.
        QFile::remove(wd.file("a.log"));
        // Capturing starts before the configuration is installed because the warning is given
        // during installation.
        testing::internal::CaptureStdout();
        const bool installed = log::configureFromFile(path.toStdString());
        log::info(log::Base, "still logging");
        // Info lines are batched, so without this flush the last one might not be in the output
        // yet when it is collected.
        log::flush();
        // A file appender that fell back writes the warning into its file.
        const std::string out =
            testing::internal::GetCapturedStdout() + test::readFile(wd.file("a.log")).toStdString();
        EXPECT_EQ(installed, c.partly) << c.name;
        EXPECT_NE(out.find(path.toStdString()), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find("still logging"), std::string::npos) << c.name;
    }
}

TEST(Logging, PatternTranslation) {
    // {n} leaves nothing behind, since the spdlog-style formatter ends each line itself. A plain %
    // would start a flag there, so it is doubled, while {{ and }} become single braces. {l:<5}
    // turns into the left-aligned %-5l, and %.3f, the milliseconds, into %e. {M} becomes %*, whose
    // printed value is checked in LinesCarryTheirModuleFileAndLine.
    const std::pair<const char *, const char *> cases[] = {
        {"{d} {l} {t} - {m}{n}", "%Y-%m-%dT%H:%M:%S %l %n - %v"},
        {"{d(%H:%M)} [{l:<5}] {M}:{L} {m}", "%H:%M [%-5l] %*:%# %v"},
        {"{h({l})} {T} {P} {f}", "%^%l%$ %t %P %s"},
        {"{d(%H:%M:%S%.3f)} {m}", "%H:%M:%S.%e %v"},
        {"100% {{literal}} {m}", "100%% {literal} %v"},
    };
    for (const auto &[in, want] : cases) EXPECT_EQ(log::translatePattern(in), want) << in;
}

// A configuration whose only appender cannot be opened (its folder would be
// under a plain file) still logs: to the console, after a warning naming the
// appender, and the first line of a target never used before is no crash.
TEST(Logging, NoUsableAppenderFallsBackToTheConsole) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // A folder cannot be created beneath a plain file whatever rights the user has, so opening the
    // appender fails even when the tests run as root.
    writeText(wd.file("blocker"), "a file where a folder would be");
    writeText(wd.file("log.yaml"), R"(
appenders:
  file:
    kind: file
    path: blocker/log/host.log
root:
  level: info
  appenders: [file]
)");
    testing::internal::CaptureStdout();
    log::configureFromFile(wd.file("log.yaml").toStdString());
    // This target has no logger until this line, so one is made at a moment when the configured
    // appender is unusable.
    log::info("lumora_l::fresh", "first line of a new target");
    log::warn(log::Base, "still logging");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("appender file"), std::string::npos) << out;
    EXPECT_NE(out.find("first line of a new target"), std::string::npos) << out;
    EXPECT_NE(out.find("still logging"), std::string::npos) << out;
}

// {M} is the module that wrote the line, {L} its line number, {f} its file.
TEST(Logging, LinesCarryTheirModuleFileAndLine) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    writeText(wd.file("log.yaml"), R"(
appenders:
  file:
    kind: file
    path: lines.log
    encoder: {pattern: "{M}|{f}|{L}|{t}|{m}{n}"}
root:
  level: info
  appenders: [file]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    // One line from each module: the link handler, a page command, and here.
    auto store = Store::open(wd.file("store")).value();
    test::FakeKeychain keychain;
    auto [inTx, inRx] = TextChannel::create();
    auto [outTx, outRx] = TextChannel::create();
    auto quiet = std::make_shared<test::FakeWindow>("w", nullptr);
    const EmitEvent emit = [](const QString &, const QJsonValue &) { return true; };
    const auto account = test::accountSession(store, keychain, "http://127.0.0.1:9", outTx, emit);
    LinkHandler handler(std::move(inRx), outTx, store, {quiet, quiet}, *account, emit);
    // handle is called directly and not through the inbound channel, so the line is logged before
    // the file is read. In 5zh the leading 5 selects the message and zh is its argument, which
    // gives "Set language to zh".
    handler.handle("5zh");
    CommandTable table;
    Workers workers;
    registerCommands(table, MyState{store, outTx},
                     CommandDeps{*account, emit, [] { return QDir::tempPath(); }, workers});
    table.dispatch("tauri_log", {{"scope", "App"}, {"content", "x"}}, CallContext{"main", {}},
                   [](const CommandResult &) {});
    log::info(log::Base, "from main");

    const QStringList lines = QString::fromUtf8(test::readFile(wd.file("lines.log"))).split('\n');
    // Finds a line by its ending because the part in front is what is being checked. With no such
    // line it returns an empty string, which fails the match below.
    auto lineOf = [&](const QString &message) {
        for (const QString &l : lines)
            if (l.endsWith(message)) return l;
        return QString();
    };
    // Module and target are separate fields: the link handler writes to target base, yet its
    // module is lumora_l::lumora_ipc. The line number only has to be positive, so edits to the
    // source file do not break the test.
    const QRegularExpression ipc(
        R"(^lumora_l::lumora_ipc\|LinkHandler\.cpp\|[1-9]\d*\|base\|Set language to zh$)");
    const QRegularExpression commands(
        R"(^lumora_l::commands\|Commands\.cpp\|[1-9]\d*\|lumora_l::commands\|\[App\] x$)");
    const QRegularExpression main(R"(^lumora_l\|logging_test\.cpp\|[1-9]\d*\|base\|from main$)");
    EXPECT_TRUE(ipc.match(lineOf("Set language to zh")).hasMatch())
        << lineOf("Set language to zh").toStdString();
    EXPECT_TRUE(commands.match(lineOf("[App] x")).hasMatch()) << lineOf("[App] x").toStdString();
    EXPECT_TRUE(main.match(lineOf("from main")).hasMatch()) << lineOf("from main").toStdString();
}

// An appender's threshold filter keeps lines below its level out of that
// appender only.
TEST(Logging, ThresholdFilterPerAppender) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // Both appenders hang on the root at info, so the filter alone makes the difference between
    // the two files.
    writeText(wd.file("log.yaml"), R"(
appenders:
  all:
    kind: file
    path: all.log
    encoder: {pattern: "{l} {m}{n}"}
  problems:
    kind: file
    path: problems.log
    encoder: {pattern: "{l} {m}{n}"}
    filters:
      - kind: threshold
        level: warn
root:
  level: info
  appenders: [all, problems]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    log::info(log::Base, "Connection failed.");
    log::warn(log::Base, "Signal sent error");
    EXPECT_EQ(test::readFile(wd.file("all.log")),
              QByteArray("info Connection failed.\nwarning Signal sent error\n"));
    EXPECT_EQ(test::readFile(wd.file("problems.log")), QByteArray("warning Signal sent error\n"));
}

// The fixed-window roller names the rolled files by its pattern, newest at
// the base index, and keeps `count` of them; the delete roller keeps none.
TEST(Logging, RollersNameAndKeepTheRolledFiles) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    writeText(wd.file("log.yaml"), R"(
appenders:
  window:
    kind: rolling_file
    path: logs/host.log
    encoder: {pattern: "{m}{n}"}
    policy:
      kind: compound
      trigger: {kind: size, limit: 1 kb}
      roller: {kind: fixed_window, pattern: "logs/old/host.{}.log", base: 1, count: 2}
  gone:
    kind: rolling_file
    path: gone.log
    encoder: {pattern: "{m}{n}"}
    policy:
      trigger: {kind: size, limit: 1 kb}
      roller: {kind: delete}
root:
  level: info
  appenders: [window, gone]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    const QString filler(100, QLatin1Char('x'));  // 101 bytes a line: 10 lines a file
    for (int i = 0; i < 45; ++i) log::info(log::Base, "{:02} {}", i, filler.left(97));
    const QStringList old = QDir(wd.file("logs/old")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(old, (QStringList{"host.1.log", "host.2.log"}));
    EXPECT_TRUE(test::readFile(wd.file("logs/old/host.1.log")).startsWith("30 "));  // newest rolled
    EXPECT_TRUE(test::readFile(wd.file("logs/old/host.2.log")).startsWith("20 "));
    EXPECT_TRUE(test::readFile(wd.file("logs/host.log")).startsWith("40 "));
    // The listing covers files only and does not descend into old, so it shows that no rolled file
    // stayed beside the live one.
    EXPECT_EQ(QDir(wd.file("logs")).entryList(QDir::Files), QStringList{"host.log"});
    EXPECT_TRUE(test::readFile(wd.file("gone.log")).startsWith("40 "));
    EXPECT_EQ(QDir(wd.path()).entryList({"gone*"}, QDir::Files), QStringList{"gone.log"});
}

// What a page, the add-in or a service hands over goes into the log as one
// line: control characters are shown escaped, never written, and a line is
// cut at a length the log can carry (a 1 GB add-in frame must not become a
// 1 GB line). Standard output gets a short prefix only.
TEST(Logging, OutsideTextCannotForgeLinesNorFillTheLog) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    writeText(wd.file("log.yaml"), R"(
appenders:
  file:
    kind: file
    path: out.log
    encoder: {pattern: "{l} {t} - {m}{n}"}
root:
  level: info
  appenders: [file]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    auto store = Store::open(wd.file("store")).value();
    test::FakeKeychain keychain;
    auto [outTx, outRx] = TextChannel::create();
    CommandTable table;
    Workers workers;
    const auto emit = [](const QString &, const QJsonValue &) { return true; };
    auto account = test::accountSession(store, keychain, "http://127.0.0.1:9", outTx, emit);
    registerCommands(table, MyState{store, outTx},
                     CommandDeps{*account, emit, [] { return QDir::tempPath(); }, workers});
    // Carries a line feed, a carriage return, a terminal escape sequence, DEL and the Unicode line
    // separator U+2028, so that more than the plain newline is covered. The scope argument holds a
    // newline too, as it is also text from the page.
    const QString forged = QStringLiteral("x\n2027-01-01 00:00:00 error base - forged\r\x1b[2J\x7f\u2028end");
    table.dispatch("tauri_log", {{"scope", "App\nerror base - fake scope"}, {"content", forged}},
                   CallContext{"main", {}}, [](const CommandResult &) {});
    log::info(log::Base, "{}", std::string(3 * 1024 * 1024, 'y'));
    log::info(log::Base, "after");
    workers.stop();

    const QList<QByteArray> lines = test::readFile(wd.file("out.log")).split('\n');
    // A line feed written unescaped, from either argument, would raise this count.
    ASSERT_EQ(lines.size(), 4) << "three lines and the final newline";
    EXPECT_EQ(lines[0], QByteArray("info lumora_l::commands - [App\\nerror base - fake scope] "
                                   "x\\n2027-01-01 00:00:00 error base - forged\\r\\x1b[2J\\x7f\\u2028end"));
    // The input is 3 * 1024 * 1024 = 3145728 bytes. The line is cut below 20 KiB and its end
    // states the original length, so a reader can tell how much is gone.
    EXPECT_LT(lines[1].size(), 20 * 1024);
    EXPECT_TRUE(lines[1].startsWith("info base - yyyy"));
    EXPECT_TRUE(lines[1].endsWith("(3145728 bytes, cut)")) << lines[1].right(60).toStdString();
    EXPECT_EQ(lines[2], "info base - after");

    testing::internal::CaptureStdout();
    log::print(QString(300 * 1024, QLatin1Char('v')) + QStringLiteral("\nforged"));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(out.size(), 2048u);
    // The single newline is the one that ends the printed line; the one inside the text must not
    // come through.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

// Every file and folder the logger makes is the user's alone, the rolled
// files and the fresh file after each roll-over too.
TEST(Logging, LogFilesAndFoldersStayTheUsersAloneAfterEveryRoll) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    writeText(wd.file("log.yaml"), R"(
appenders:
  window:
    kind: rolling_file
    path: logs/host.log
    encoder: {pattern: "{m}{n}"}
    policy:
      trigger: {kind: size, limit: 1 kb}
      roller: {kind: fixed_window, pattern: "logs/old/host.{}.log", count: 3}
  plain:
    kind: file
    path: plain/p.log
root:
  level: info
  appenders: [window, plain]
)");
    ASSERT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    // With 101 bytes a line and a 1 kb limit, 45 lines roll the file four times, which fills the
    // window of three and pushes the oldest file out.
    for (int i = 0; i < 45; ++i) log::info(log::Base, "{:02} {}", i, std::string(97, 'x'));
    log::flush();
    // The owner's bits are left out of this mask: the check below asks only that group and others
    // have no rights at all.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QStringList made{wd.file("logs"), wd.file("logs/old"), wd.file("logs/host.log"), wd.file("plain"),
                     wd.file("plain/p.log")};
    // Listed from the folder, so the test need not know at which index the numbering starts.
    for (const QString &f : QDir(wd.file("logs/old")).entryList(QDir::Files))
        made << wd.file("logs/old/" + f);
    // Five fixed paths plus three rolled files make eight. Without this check, a logger that never
    // rolled would pass with fewer files looked at.
    ASSERT_GE(made.size(), 8);
    for (const QString &path : made) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    }
}

// One part the host cannot honour costs that part only: the appender falls
// back with a warning, the rest of the file applies.
TEST(Logging, UnsupportedPartsFallBackPerAppender) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    // Each appender has exactly one part that cannot be honoured: a compressed roll pattern, a
    // time trigger and a regex filter. Their prefixes Z, D and P show that the encoder settings
    // beside those parts still apply.
    writeText(wd.file("log.yaml"), R"(
appenders:
  zipped:
    kind: rolling_file
    path: zipped.log
    encoder: {pattern: "Z {m}{n}"}
    policy:
      trigger: {kind: size, limit: 1 kb}
      roller: {kind: fixed_window, pattern: "zipped.{}.log.gz", count: 2}
  daily:
    kind: rolling_file
    path: daily.log
    encoder: {pattern: "D {m}{n}"}
    policy:
      trigger: {kind: time, interval: 1 day}
      roller: {kind: delete}
  plain:
    kind: file
    path: plain.log
    encoder: {pattern: "P {m}{n}"}
    filters: [{kind: regex, pattern: a}]
root:
  level: info
  appenders: [zipped, daily, plain]
)");
    EXPECT_TRUE(log::configureFromFile(wd.file("log.yaml").toStdString()));
    for (int i = 0; i < 20; ++i) log::info(log::Base, "{:02} {}", i, std::string(97, 'x'));
    log::flush();
    // The warnings about all three appenders are looked for here because this appender takes every
    // root line once its regex filter is dropped.
    const QByteArray warnings = test::readFile(wd.file("plain.log"));
    EXPECT_TRUE(warnings.contains("compressed")) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("time")) << warnings.toStdString();
    EXPECT_TRUE(warnings.contains("regex")) << warnings.toStdString();
    EXPECT_TRUE(test::readFile(wd.file("zipped.log")).startsWith("Z "));
    // A line is 103 bytes with its prefix, so nine fit into 1 kb and twenty lines roll the file at
    // least twice. The .gz ending is gone from the name.
    EXPECT_TRUE(QFileInfo::exists(wd.file("zipped.1.log"))) << "rolled, uncompressed";
    EXPECT_TRUE(test::readFile(wd.file("daily.log")).contains("D 19 "));
    EXPECT_TRUE(test::readFile(wd.file("plain.log")).contains("P 19 "));
}

// A file that had no refresh interval at start and gets one later is read
// again from then on.
TEST(Logging, ARefreshRateAddedLaterIsHonoured) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    const QString file = wd.file("log.yaml");
    writeText(file, R"(
appenders:
  a: {kind: file, path: a.log, encoder: {pattern: "{m}{n}"}}
root: {level: info, appenders: [a]}
)");
    ASSERT_TRUE(log::configureFromFile(file.toStdString()));
    ASSERT_FALSE(log::installedRefreshRate());
    // The file gives no rate yet, so the one-second argument is what makes the watcher look at it
    // again. Declared after reset, the watcher is destroyed first and cannot reinstall this file
    // once the run's configuration is back.
    log::RefreshWatcher watcher(file.toStdString(), log::installedRefreshRate(), std::chrono::seconds(1));
    QThread::msleep(1100);  // a new modification time
    // The new file sends the root to b in place of a, so the checks below show that the whole
    // configuration was applied and not just the rate.
    writeText(file, R"(
refresh_rate: 1 second
appenders:
  b: {kind: file, path: b.log, encoder: {pattern: "{m}{n}"}}
root: {level: info, appenders: [b]}
)");
    // A rate appears only when the new file has been installed, which makes it the signal that
    // logging to b can begin.
    ASSERT_TRUE(test::waitUntil([] { return log::installedRefreshRate().has_value(); }, 5000));
    log::info(log::Base, "into b");
    log::flush();
    EXPECT_TRUE(test::readFile(wd.file("b.log")).contains("into b"));
    EXPECT_FALSE(test::readFile(wd.file("a.log")).contains("into b"));
}
