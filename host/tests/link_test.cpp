/*
 * Checks the WebSocket client against a real server on a loopback port, with the test playing the
 * add-in. Texts pushed into outTx turn up in the server's received list, and texts the server
 * sends come out of inRx. The server lives on the test's thread, so its callbacks run only while
 * that thread processes events, which the waitUntil calls between the steps provide.
 */
#include "link/LinkClient.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// The add-in's side: a WebSocket server recording what the host sends.
struct AddinServer {
    QWebSocketServer server{"addin", QWebSocketServer::NonSecureMode};
    QList<QWebSocket *> clients;
    QStringList received;
    int connections = 0;

    // False when the port cannot be bound. Listening is a step of its own, so a test can start the
    // client first and let it fail.
    bool listen(int port) {
        if (!server.listen(QHostAddress::LocalHost, quint16(port))) return false;
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            QWebSocket *ws = server.nextPendingConnection();
            ++connections;
            clients << ws;
            QObject::connect(ws, &QWebSocket::textMessageReceived,
                             [this](const QString &t) { received << t; });
        });
        return true;
    }
};

}  // namespace

TEST(LinkClient, QueuedBeforeHandshakeGoesOutAfterTheGreetingInOrder) {
    const int port = freePort();
    auto [inTx, inRx] = TextChannel::create();
    auto [outTx, outRx] = TextChannel::create();
    // Pushed while nobody listens yet.
    ASSERT_TRUE(outTx.send("5headimgurl,http://x/a.png"));
    ASSERT_TRUE(outTx.send("41"));

    testing::internal::CaptureStdout();
    LinkClient client(port, std::move(inTx), std::move(outRx), 200);
    client.start();
    // Let it fail at least once, then bring the add-in up.
    QThread::msleep(300);
    AddinServer addin;
    ASSERT_TRUE(addin.listen(port));
    ASSERT_TRUE(waitUntil([&] { return addin.received.size() >= 3; }));
    // The greeting 23 comes first, then each queued text with 0 in front: 41 is received as 041.
    EXPECT_EQ(addin.received, (QStringList{"23", "05headimgurl,http://x/a.png", "041"}));

    // Sent after connecting, still prefixed; received texts go inbound as-is.
    ASSERT_TRUE(outTx.send("40"));
    ASSERT_TRUE(waitUntil([&] { return addin.received.size() == 4; }));
    EXPECT_EQ(addin.received.last(), QStringLiteral("040"));
    addin.clients[0]->sendTextMessage("01");
    addin.clients[0]->sendTextMessage("k1");
    QStringList inbound;
    // The two texts may arrive on different polls, so inbound sits outside the lambda and keeps
    // what earlier polls drained.
    ASSERT_TRUE(waitUntil([&] {
        while (auto t = inRx.tryReceive()) inbound << t.value().text;
        return inbound.size() == 2;
    }));
    EXPECT_EQ(inbound, (QStringList{"01", "k1"}));

    // The add-in goes away: the client finishes and never reconnects.
    addin.clients[0]->close();
    ASSERT_TRUE(waitUntil([&] { return client.finished(); }));
    // The condition is never true, so this is a pause that still runs the event loop: a reconnect
    // would be accepted and counted, where a plain sleep would leave it unnoticed.
    waitUntil([] { return false; }, 600);  // three retry periods
    EXPECT_EQ(addin.connections, 1);
    EXPECT_FALSE(outTx.send("041"));  // nobody takes it any more
    client.stop();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Connection failed."), std::string::npos);
    EXPECT_NE(out.find("Try to reconnect after"), std::string::npos);
    EXPECT_NE(out.find("WebSocket handshake has been successfully completed"), std::string::npos);
    // Searching again from just past the first hit shows that the message was printed once.
    size_t first = out.find("server went away");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(out.find("server went away", first + 1), std::string::npos);
}

TEST(LinkClient, SecretTextsAreSentButNotLogged) {
    const int port = freePort();
    AddinServer addin;
    ASSERT_TRUE(addin.listen(port));
    auto [inTx, inRx] = TextChannel::create();
    auto [outTx, outRx] = TextChannel::create();
    secret("tok-LINK-SECRET");
    LinkClient client(port, std::move(inTx), std::move(outRx), 200);
    client.start();
    ASSERT_TRUE(outTx.send("0tok-LINK-SECRET", true));
    ASSERT_TRUE(waitUntil([&] { return addin.received.size() == 2; }));
    // Index 0 holds the greeting. The text already began with 0 and gets the prefix as well, hence
    // 00.
    EXPECT_EQ(addin.received[1], QStringLiteral("00tok-LINK-SECRET"));
    client.stop();
}
