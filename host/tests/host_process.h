#pragma once

// The real host executable, run and looked at from outside: its pages over
// the remote-debugging endpoint (DevTools protocol), its memory, its exit.

#include <QJsonValue>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QWebSocket>

namespace lumora::test {

class RunningHost {
public:
    // Starts the host in `workDir` (its store and logs go there) with a free
    // remote-debugging port; `extra` adds to or replaces its environment.
    explicit RunningHost(const QString &workDir, const QMap<QString, QString> &extra = {});
    // Terminates it (SIGTERM, then SIGKILL) if it still runs.
    ~RunningHost();

    QProcess process;
    int debugPort = 0;

    // The pages the debugging endpoint lists: address -> debugger socket.
    QMap<QString, QString> pages();
    // Waits until both windows' pages are listed and their documents have
    // loaded with the web channel; their debugger sockets by window label.
    bool waitForPages(QMap<QString, QString> *sockets, int timeoutMs = 60000);
    // Resident memory of the host process in KiB (0 when it is gone).
    long residentKb() const;
    // SIGKILL, no shut-down at all.
    void killNow();
};

// One DevTools session to a page, for many evaluations.
class PageSession {
public:
    bool open(const QString &socketUrl, int timeoutMs = 10000);
    // Evaluates `expression` (awaiting a promise) and answers its value;
    // an undefined value when it failed or timed out.
    QJsonValue evaluate(const QString &expression, int timeoutMs = 10000);
    bool connected() const { return ws_.state() == QAbstractSocket::ConnectedState; }

private:
    QWebSocket ws_;
    int nextId_ = 1;
    QMap<int, QJsonValue> answers_;
};

// Opens a web channel of the test's own in the page (the front end's stops
// getting answers: fine for a run that only drives the host) and defines
// window.__call(name, argsJson), answering {ok, result}.
bool installHostCaller(PageSession &page);
// Calls a host command from the page; answers {ok, result} or undefined.
QJsonValue callHost(PageSession &page, const QString &command, const QJsonObject &args,
                    int timeoutMs = 10000);

// Evaluates an expression in a page over a session of its own.
QString evaluate(const QString &socketUrl, const QString &expression);

}  // namespace lumora::test
