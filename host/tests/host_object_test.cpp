// The object a page calls the host through: answers reach the page once, on
// the UI thread, and never touch a window that has gone away.

#include "bridge/CommandTable.h"
#include "bridge/HostObject.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <barrier>
#include <thread>

#include <gtest/gtest.h>

using namespace lumora;

TEST(HostObject, AnswersOnceOnTheUiThread) {
    CommandTable table;
    Reply saved;
    table.add("later", [&](const QJsonObject &, const CallContext &, Reply reply) { saved = reply; });
    HostObject host(table, CallContext{"main", {}}, "{}");
    struct Answer {
        int id;
        bool ok;
        QString json;
        bool onUiThread;
    };
    std::vector<Answer> replies;
    QObject::connect(&host, &HostObject::replied, [&](int id, bool ok, const QString &json) {
        replies.push_back({id, ok, json, QThread::currentThread() == qApp->thread()});
    });
    host.call(7, "later", "{}");
    std::thread worker([&] {
        saved(QJsonValue(QStringLiteral("first")));
        saved(fail(QStringLiteral("failed"), QStringLiteral("second")));
    });
    worker.join();
    ASSERT_TRUE(test::waitUntil([&] { return !replies.empty(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].id, 7);
    EXPECT_TRUE(replies[0].ok);
    EXPECT_EQ(replies[0].json, QStringLiteral("\"first\""));
    EXPECT_TRUE(replies[0].onUiThread);
}

// A worker answers just as the UI thread destroys the window's host object.
// The answer must be dropped without the worker ever touching the destroyed
// object (the sanitizer build reports any use after free). The timing of the
// two sides is swept across a range so the race is actually run.
TEST(HostObject, AnswerRacingTheWindowsDestructionIsDropped) {
    CommandTable table;
    Reply saved;
    table.add("later", [&](const QJsonObject &, const CallContext &, Reply reply) { saved = reply; });
    std::atomic_int delivered{0};
    for (int i = 0; i < 1000; ++i) {
        auto *host = new HostObject(table, CallContext{"main", {}}, "{}");
        QObject::connect(host, &HostObject::replied, [&] { ++delivered; });
        host->call(i, "later", "{}");
        std::barrier sync(2);
        std::thread worker([&] {
            sync.arrive_and_wait();
            saved(QJsonValue(i));
        });
        sync.arrive_and_wait();
        // A short busy wait the optimiser keeps (each store to a volatile is done).
        [[maybe_unused]] volatile int sink = 0;
        for (int spin = 0; spin < (i % 50) * 20; ++spin) sink = spin;
        delete host;
        worker.join();
        saved = Reply();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.load(), 0);
}
