#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace lumora::test {

// A fresh temporary directory made the working directory for the test's life.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A loopback port nobody listens on right now.
int freePort();

// Spins the Qt event loop until `done` holds or `ms` milliseconds pass.
bool waitUntil(const std::function<bool()> &done, int ms = 10000);

// Blocking GET on loopback; empty on failure.
QByteArray httpGet(const QString &url, int timeoutMs = 3000);

QByteArray readFile(const QString &path);

// Remembers a secret used by a test; at the end of the run the log must not
// contain any of them.
void secret(const QString &text);

// Back to the logging every test runs with (console plus the run's file).
void restoreLogging();

struct HttpExchange {
    QByteArray method;
    QByteArray target;  // path and query, as sent
    QByteArray body;
};

// A small HTTP/1.1 server on 127.0.0.1 for the host's requests. Answers come
// from `route`; every request is recorded. It serves on the thread that
// makes it (whose event loop must run), or on a thread of its own, for tests
// whose own thread waits on a request.
class FakeHttpServer : public QObject {
public:
    enum class Threading { CallersThread, OwnThread };
    struct Answer {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        QByteArray contentType = "application/json";
        // Kept back until release(): a test acts while the request waits.
        bool held = false;
    };
    std::function<Answer(const HttpExchange &)> route;
    std::vector<HttpExchange> received;

    explicit FakeHttpServer(Threading threading = Threading::CallersThread);
    ~FakeHttpServer() override;
    QString base() const;
    // Answers held so far.
    int heldCount() const;
    // Sends every held answer, in the order they were held.
    void release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::test
