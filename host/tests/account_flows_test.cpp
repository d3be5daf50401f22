// The host's own requests to the account service, as the worker threads make
// them: they wait on the shared transport's outcome (no event loop of their
// own), shut-down cancels them, and no reply is "no answer", never a verdict.

#include "account/AccountFlows.h"
#include "test_support.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Runs `call` on a worker, as the link handler and the commands do, while
// this thread serves the fake service.
template <typename T>
class OnWorker {
public:
    explicit OnWorker(std::function<T(std::stop_token)> call)
        : thread_([this, call = std::move(call)](std::stop_token stop) {
              result_.emplace(call(stop));
              done_ = true;
          }) {}
    bool finished() const { return done_.load(); }
    void stop() { thread_.request_stop(); }
    const T &result() const { return *result_; }

private:
    std::optional<T> result_;
    std::atomic_bool done_{false};
    std::jthread thread_;
};

}  // namespace

// A service that takes the request and never answers: stopping the worker
// (what shut-down does) cancels the request at once, for the token check and
// for the saved-credential sign-in, and the answer is "no answer".
TEST(AccountFlows, StoppingCancelsARequestTheServiceNeverAnswers) {
    for (const char *which : {"token check", "sign-in"}) {
        SCOPED_TRACE(which);
        FakeHttpServer service;
        service.route = [](const HttpExchange &) {
            return FakeHttpServer::Answer{200, "{}", 0, "application/json", true};
        };
        const AccountFlows flows(service.base() + "/account");
        const bool check = QByteArray(which) == "token check";
        OnWorker<Result<bool>> worker([&](std::stop_token stop) -> Result<bool> {
            if (check) {
                const auto r = flows.checkToken(QStringLiteral("tok"), stop);
                if (!r) return r.error();
                return true;
            }
            const auto r = flows.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), stop);
            if (!r) return r.error();
            return true;
        });
        ASSERT_TRUE(waitUntil([&] { return service.heldCount() == 1; }));
        EXPECT_FALSE(worker.finished()) << "answered before the service did";

        worker.stop();
        // Far sooner than the 15 s the request would otherwise wait.
        ASSERT_TRUE(waitUntil([&] { return worker.finished(); }, 5000))
            << "the stop did not cancel the request";
        ASSERT_FALSE(worker.result());
        EXPECT_EQ(worker.result().error().code, QString::fromLatin1(AccountFlows::NoAnswer));
        if (!check) {
            // The sign-in's text is the transport's, naming the address (and no query).
            EXPECT_EQ(worker.result().error().text,
                      service.base() + QStringLiteral("/account/accounts/native_login: request cancelled"));
        }
        service.release();
    }
}

// The sign-in sends its JSON body and reads the service's envelope; a
// service that is not there is "no answer" with the address named.
TEST(AccountFlows, SignInSendsJsonAndAnUnreachableServiceIsNoAnswer) {
    FakeHttpServer service;
    service.route = [](const HttpExchange &) {
        return FakeHttpServer::Answer{200, R"({"code":0,"data":{"token":"tok-1","accountId":1001}})"};
    };
    {
        const AccountFlows flows(service.base() + "/account");
        OnWorker<Result<GrantedSignIn>> worker([&](std::stop_token stop) {
            return flows.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), stop);
        });
        ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
        ASSERT_TRUE(worker.result()) << worker.result().error().text.toStdString();
        EXPECT_EQ(worker.result().value().token, QStringLiteral("tok-1"));
        EXPECT_EQ(worker.result().value().accountId, QStringLiteral("1001"));
        ASSERT_EQ(service.received.size(), 1u);
        EXPECT_EQ(service.received[0].method, QByteArray("POST"));
        EXPECT_EQ(service.received[0].target, QByteArray("/account/accounts/native_login?version=v2"));
        EXPECT_EQ(QJsonDocument::fromJson(service.received[0].body).object(),
                  (QJsonObject{{"email_or_phone", "a@b.c"}, {"password", "pw"}}));
    }

    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(freePort());
    const AccountFlows flows(nowhere + "/account");
    OnWorker<Result<GrantedSignIn>> worker([&](std::stop_token stop) {
        return flows.signIn(QStringLiteral("a@b.c"), QStringLiteral("pw"), stop);
    });
    ASSERT_TRUE(waitUntil([&] { return worker.finished(); }));
    ASSERT_FALSE(worker.result());
    EXPECT_EQ(worker.result().error().code, QString::fromLatin1(AccountFlows::NoAnswer));
    EXPECT_TRUE(worker.result().error().text.startsWith(nowhere + "/account/accounts/native_login: "))
        << worker.result().error().text.toStdString();
}
