#include "logging/Log.h"
#include "logging/LogInstall.h"
#include "test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

void writeText(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Restores the run's configuration so other tests log as usual.
struct ResetLogging {
    ~ResetLogging() { test::restoreLogging(); }
};

}  // namespace

TEST(Logging, MaximumLevelWarningDropsInfoAndKeepsWarnings) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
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

TEST(Logging, PerTargetLoggersRouteAndAdditivity) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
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
    EXPECT_EQ(pages, QByteArray("[info] [App] x\n"));
    EXPECT_FALSE(all.contains("[App] x"));  // not additive
    EXPECT_FALSE(all.contains("Show the main window"));
    EXPECT_TRUE(all.contains("lumora_l::lumora_ipc|ipc error\n"));
    EXPECT_TRUE(all.contains("base|succeed to config log\n"));
}

TEST(Logging, MissingOrBrokenFileFallsBackWithAWarningNamingIt) {
    test::ScopedWorkDir wd;
    ResetLogging reset;
    struct Case {
        const char *name;
        QByteArray content;  // null: file absent
        const char *says;
    } cases[] = {
        {"absent.yaml", QByteArray(), "is missing"},
        {"syntax.yaml", "appenders: [unclosed", "is unusable"},
        {"kind.yaml", "appenders:\n  x:\n    kind: syslog\n", "unknown kind syslog"},
        {"level.yaml", "root:\n  level: loud\n", "unknown level"},
        {"ref.yaml", "root:\n  appenders: [nowhere]\n", "unknown appender nowhere"},
    };
    for (const Case &c : cases) {
        const QString path = wd.file(c.name);
        if (!c.content.isNull()) writeText(path, c.content);
        testing::internal::CaptureStdout();
        const bool installed = log::configureFromFile(path.toStdString());
        log::info(log::Base, "still logging");
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(installed) << c.name;
        EXPECT_NE(out.find(path.toStdString()), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.name << ": " << out;
        EXPECT_NE(out.find("still logging"), std::string::npos) << c.name;
    }
}

TEST(Logging, PatternTranslation) {
    const std::pair<const char *, const char *> cases[] = {
        {"{d} {l} {t} - {m}{n}", "%Y-%m-%dT%H:%M:%S %l %n - %v"},
        {"{d(%H:%M)} [{l:<5}] {M}:{L} {m}", "%H:%M [%-5l] %n:%# %v"},
        {"{h({l})} {T} {P} {f}", "%^%l%$ %t %P %s"},
        {"{d(%H:%M:%S%.3f)} {m}", "%H:%M:%S.%e %v"},
        {"100% {{literal}} {m}", "100%% {literal} %v"},
    };
    for (const auto &[in, want] : cases) EXPECT_EQ(log::translatePattern(in), want) << in;
}
