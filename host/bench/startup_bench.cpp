// Start-up and latency figures of the real host, taken from outside the way
// the add-in sees them. This program plays the add-in (a WebSocket server on
// a free loopback port) and:
//
//  1. starts the floor program (lumora_floor) and the host alternately and
//     takes, for each start, the time from process start to the last greeting
//     ("21") of the page connections both start pages open, and the memory of
//     the whole process tree at that moment (PSS and RSS, from /proc); and
//     the same for the moment both start pages are drawn: each sends "drawn"
//     on its first connection once its controls are styled and laid out (the
//     host when started with LUMORA_START_MARKS=1, see ui/src/startMark.ts;
//     the floor always, the same way);
//  2. starts the host once more with remote debugging and measures, through
//     the DevTools protocol: the add-in's "00" to the main window's first
//     frame on screen, and page command round trips through the bridge
//     (get_store of a small key, set_store with its durable write).
//
// How many greetings and marks the start pages send is learned from a first, discarded
// start of each program (it waits until no greeting came for a while); that
// start also warms the disk caches and creates the web profile, as a user's
// every start but the first finds them.
//
// usage: lumora_startup_bench --host BIN --floor BIN [--runs N] [--log-config FILE]
// Needs a display (Xvfb). Figures, not pass/fail. With BENCH_TABLE set, the
// medians are also appended to that file, one "figure<TAB>floor<TAB>ours<TAB>unit"
// line each.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <sys/types.h>
#include <unistd.h>
#include <cctype>
#include <csignal>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Runs the event loop until `done` holds or `timeoutMs` passes; answers `done()`.
bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    const auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// ---- memory of a process tree ------------------------------------------------

struct TreeMemory {
    double uniqueMiB = 0;  // resident pages of the tree, each counted once
    double pssMiB = 0;     // proportional set size summed over the tree
    double rssMiB = 0;     // resident set size summed over the tree
    double cpuMs = 0;      // CPU time (user + system) the tree has used
    int processes = 0;
};

// "Key:   1234 kB" -> 1234, from a /proc file with such lines.
double kbField(const QString &file, const QByteArray &key) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// The fields of /proc/<pid>/stat after "(comm)": state is [0], ppid [1],
// utime [11], stime [12].
QList<QByteArray> statFields(const QString &pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray stat = f.readAll();
    const int close = stat.lastIndexOf(')');  // comm may hold spaces and parentheses
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

// Adds one process's pages to `m`: private pages as they are, pages of a
// shared mapping once per file (the largest resident part any process has).
void addMappings(const QString &pid, double &privateKb, std::map<QByteArray, double> &sharedKb) {
    QFile f(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return;
    std::map<QByteArray, double> mine;
    QByteArray file;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty()) continue;
        if (!std::isupper(static_cast<unsigned char>(line[0]))) {  // a mapping's header line
            const QList<QByteArray> parts = line.simplified().split(' ');
            // "dev inode" names a file; anonymous memory (inode 0) has no name to share by.
            file = parts.size() > 4 && parts[4] != "0" ? parts[3] + ' ' + parts[4] : QByteArray();
            continue;
        }
        const int colon = line.indexOf(':');
        const QByteArray key = line.left(colon);
        const double kb = line.mid(colon + 1).trimmed().split(' ').value(0).toDouble();
        if (key == "Private_Clean" || key == "Private_Dirty")
            privateKb += kb;
        else if ((key == "Shared_Clean" || key == "Shared_Dirty") && !file.isEmpty())
            mine[file] += kb;
    }
    for (const auto &[name, kb] : mine) sharedKb[name] = std::max(sharedKb[name], kb);
}

TreeMemory treeMemory(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = pid_t(entry.toInt(&numeric));
        if (numeric) children.emplace(pid_t(statFields(entry).value(1).toInt()), pid);
    }
    TreeMemory m;
    double privateKb = 0;
    std::map<QByteArray, double> sharedKb;
    const double tick = 1000.0 / double(::sysconf(_SC_CLK_TCK));
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t pid = todo.back();
        todo.pop_back();
        const QString id = QString::number(pid);
        const QList<QByteArray> stat = statFields(id);
        m.cpuMs += (stat.value(11).toDouble() + stat.value(12).toDouble()) * tick;
        m.pssMiB += kbField(QStringLiteral("/proc/%1/smaps_rollup").arg(id), "Pss:") / 1024;
        m.rssMiB += kbField(QStringLiteral("/proc/%1/status").arg(id), "VmRSS:") / 1024;
        addMappings(id, privateKb, sharedKb);
        ++m.processes;
        auto [lo, hi] = children.equal_range(pid);
        for (auto it = lo; it != hi; ++it) todo.push_back(it->second);
    }
    double shared = 0;
    for (const auto &[name, kb] : sharedKb) shared += kb;
    m.uniqueMiB = (privateKb + shared) / 1024;
    return m;
}

// ---- the add-in ----------------------------------------------------------------

// What a start page sends on its first connection once it is drawn.
constexpr auto DrawnMark = "drawn";

// Counts page greetings and start marks, and keeps the host's own connection.
class Addin : public QObject {
public:
    Addin() : server_(QStringLiteral("bench-addin"), QWebSocketServer::NonSecureMode) {
        if (!server_.listen(QHostAddress::LocalHost, 0)) {
            std::fprintf(stderr, "cannot listen on a loopback port\n");
            std::exit(1);
        }
        connect(&server_, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket *s = server_.nextPendingConnection()) {
                sockets_.append(s);
                connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QWebSocket::textMessageReceived, this, [this, s](const QString &text) {
                    if (text == QLatin1String("21")) {
                        greetings.push_back(msSince(runStart));
                        if (onGreeting) onGreeting();
                    } else if (text == QLatin1String(DrawnMark)) {
                        marks.push_back(msSince(runStart));
                        if (onGreeting) onGreeting();
                    } else if (text == QLatin1String("23")) {
                        host = s;
                    }
                });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }

    // Forgets the previous run and drops its connections.
    void reset() {
        for (const auto &s : sockets_)
            if (s) s->abort();
        sockets_.clear();
        greetings.clear();
        marks.clear();
        host.clear();
        onGreeting = nullptr;
        runStart = Clock::now();
    }

    Clock::time_point runStart = Clock::now();
    std::vector<double> greetings;     // ms since runStart
    std::vector<double> marks;         // "drawn", ms since runStart
    std::function<void()> onGreeting;  // after each greeting or mark
    QPointer<QWebSocket> host;

private:
    QWebSocketServer server_;
    QList<QPointer<QWebSocket>> sockets_;
};

// ---- one started program -------------------------------------------------------

struct StartResult {
    bool ok = false;
    double ms = 0;  // process start to the expected greeting
    std::vector<double> greetingMs;
    TreeMemory memory;
    int greetings = 0;
    double renderedMs = 0;  // process start to the expected start mark
    TreeMemory renderedMemory;
    std::vector<double> markMs;
    int marks = 0;
    QString problem;
};

class Launch {
public:
    Launch(const QString &binary, const QString &workDir, const QProcessEnvironment &env) {
        process_.setProgram(binary);
        process_.setWorkingDirectory(workDir);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(QDir(workDir).filePath(QStringLiteral("output.log")),
                                       QIODevice::Append);
        // Its own process group, so that stopping it takes the web engine's
        // helper processes too.
        process_.setChildProcessModifier([] { ::setsid(); });
    }
    ~Launch() { stop(); }

    // Starts the program and waits for `expected` greetings and
    // `expectedMarks` start marks; with expected 0 waits until greetings and
    // marks stop coming for `quietMs` and counts them. `started` runs once the
    // process is up, while greetings are counted.
    StartResult start(Addin &addin, int expected, int timeoutMs, int quietMs = 3000,
                      const std::function<void()> &started = nullptr, int expectedMarks = 0) {
        StartResult r;
        addin.reset();
        bool greeted = false, drawn = expectedMarks == 0;
        addin.onGreeting = [&] {
            if (expected > 0 && !greeted && int(addin.greetings.size()) == expected) {
                r.ms = addin.greetings.back();
                r.memory = treeMemory(pid_t(process_.processId()));
                greeted = true;
            }
            if (expected > 0 && !drawn && int(addin.marks.size()) == expectedMarks) {
                r.renderedMs = addin.marks.back();
                r.renderedMemory = treeMemory(pid_t(process_.processId()));
                drawn = true;
            }
        };
        bool reached = false;
        addin.runStart = Clock::now();
        process_.start();
        if (!process_.waitForStarted(10000)) {
            r.problem = QStringLiteral("did not start: ") + process_.errorString();
            return r;
        }
        if (started) started();
        const auto running = [this] { return process_.state() == QProcess::Running; };
        if (expected > 0) {
            spinUntil([&] { return (greeted && drawn) || !running(); }, timeoutMs);
            reached = greeted && drawn;
        } else {
            spinUntil(
                [&] {
                    if (!running()) return true;
                    double last = addin.greetings.empty() ? 0 : addin.greetings.back();
                    if (!addin.marks.empty()) last = std::max(last, addin.marks.back());
                    return !addin.greetings.empty() && msSince(addin.runStart) - last > quietMs;
                },
                timeoutMs);
            if (!addin.greetings.empty()) {
                r.ms = addin.greetings.back();
                if (!addin.marks.empty()) r.renderedMs = addin.marks.back();
                reached = true;
            }
        }
        addin.onGreeting = nullptr;
        r.greetings = int(addin.greetings.size());
        r.greetingMs = addin.greetings;
        r.marks = int(addin.marks.size());
        r.markMs = addin.marks;
        if (!running())
            r.problem = QStringLiteral("exited early (see output.log in its folder)");
        else if (!reached)
            r.problem = QStringLiteral("%1 of %2 greetings and %3 of %4 marks within %5 ms")
                            .arg(r.greetings)
                            .arg(expected)
                            .arg(r.marks)
                            .arg(expectedMarks)
                            .arg(timeoutMs);
        r.ok = reached && running();
        return r;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        const pid_t group = pid_t(process_.processId());
        ::kill(-group, SIGTERM);
        if (!process_.waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            process_.waitForFinished(3000);
        }
        ::kill(-group, SIGKILL);  // helpers left behind
    }

private:
    QProcess process_;
};

// A loopback port nobody listens on: the host's service addresses point there
// so that nothing outside the benchmark answers (or delays) its requests.
quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

// One program under test: its binary and a working folder that persists over
// its runs (profile, store), as an installed program's does.
struct Program {
    QString name;
    QString binary;
    QTemporaryDir dir;
    int expected = 0;
    int expectedMarks = 0;

    QProcessEnvironment env(quint16 addinPort, quint16 deadPort) const {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LUMORA_ADDIN_PORT"), QString::number(addinPort));
        e.insert(QStringLiteral("LUMORA_DEV_SERVICES"), QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
        e.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        e.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        e.insert(QStringLiteral("LUMORA_START_MARKS"), QStringLiteral("1"));
        e.remove(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"));
        return e;
    }
};

// ---- DevTools protocol, just enough to evaluate script and to trace ---------------

class DevTools {
public:
    // Connects to the page whose address is `url`, or with an empty `url` to
    // the browser itself.
    bool open(quint16 port, const QString &url, QString &problem, int pollMs = 100) {
        QNetworkAccessManager net;
        const QString endpoint =
            QStringLiteral("http://127.0.0.1:%1/json/%2").arg(port).arg(url.isEmpty() ? "version" : "list");
        const bool listed = spinUntil(
            [&] {
                QNetworkReply *reply = net.get(QNetworkRequest(QUrl(endpoint)));
                spinUntil([reply] { return reply->isFinished(); }, 5000);
                const QByteArray body =
                    reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
                reply->deleteLater();
                const QJsonDocument doc = QJsonDocument::fromJson(body);
                if (url.isEmpty()) debuggerUrl_ = doc[QStringLiteral("webSocketDebuggerUrl")].toString();
                for (const QJsonValue &t : doc.array())
                    if (t[QStringLiteral("url")].toString() == url)
                        debuggerUrl_ = t[QStringLiteral("webSocketDebuggerUrl")].toString();
                if (debuggerUrl_.isEmpty()) QThread::msleep(pollMs);
                return !debuggerUrl_.isEmpty();
            },
            15000);
        if (!listed) {
            problem = QStringLiteral("no DevTools target for ") +
                      (url.isEmpty() ? QStringLiteral("the browser") : url);
            return false;
        }
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString &text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains(QStringLiteral("id")))
                answers_[o[QStringLiteral("id")].toInt()] = o;
            else if (onEvent)
                onEvent(o[QStringLiteral("method")].toString(), o[QStringLiteral("params")].toObject());
        });
        socket_.setMaxAllowedIncomingMessageSize(1 << 30);
        socket_.open(QUrl(debuggerUrl_));
        if (!spinUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 10000)) {
            problem = QStringLiteral("cannot connect to ") + debuggerUrl_;
            return false;
        }
        return true;
    }

    // Sends one command; answers its result, nothing on error or time-out.
    std::optional<QJsonObject> command(const QString &method, const QJsonObject &params,
                                       int timeoutMs = 30000) {
        const int id = ++lastId_;
        const QJsonObject msg{{QStringLiteral("id"), id},
                              {QStringLiteral("method"), method},
                              {QStringLiteral("params"), params}};
        socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
        if (!spinUntil([&] { return answers_.count(id) > 0; }, timeoutMs)) return std::nullopt;
        const QJsonObject answer = answers_[id];
        answers_.erase(id);
        if (answer.contains(QStringLiteral("error"))) {
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(method),
                         QJsonDocument(answer[QStringLiteral("error")].toObject())
                             .toJson(QJsonDocument::Compact)
                             .constData());
            return std::nullopt;
        }
        return answer[QStringLiteral("result")].toObject();
    }

    // Evaluates `expression` (awaiting a promise) and answers its JSON value.
    std::optional<QJsonValue> evaluate(const QString &expression, int timeoutMs = 30000) {
        const auto result = command(QStringLiteral("Runtime.evaluate"),
                                    {{QStringLiteral("expression"), expression},
                                     {QStringLiteral("awaitPromise"), true},
                                     {QStringLiteral("returnByValue"), true}},
                                    timeoutMs);
        if (!result) return std::nullopt;
        if (result->contains(QStringLiteral("exceptionDetails"))) {
            std::fprintf(stderr, "page script failed: %s\n",
                         QJsonDocument((*result)[QStringLiteral("exceptionDetails")].toObject())
                             .toJson(QJsonDocument::Compact)
                             .constData());
            return std::nullopt;
        }
        return (*result)[QStringLiteral("result")].toObject()[QStringLiteral("value")];
    }

    std::function<void(const QString &method, const QJsonObject &params)> onEvent;

private:
    QString debuggerUrl_;
    QWebSocket socket_;
    int lastId_ = 0;
    std::map<int, QJsonObject> answers_;
};

// Page script: a channel of its own beside the front end's (the transport has
// one onmessage, so replies are shared out by id), then `count` sequential
// calls of `name` with `args`; answers each call's round trip in ms.
QString roundTripScript(const QString &name, const QString &argsJs, int count) {
    return QStringLiteral(R"JS((async () => {
  if (!window.__benchHost) {
    window.__benchHost = new Promise((resolve) => {
      const transport = window.qt.webChannelTransport;
      const theirs = transport.onmessage;
      const channel = new QWebChannel(transport, (ch) => {
        channel.execId = 2e9;
        const host = ch.objects.host;
        const waiting = new Map();
        host.replied.connect((id, ok, res) => {
          const done = waiting.get(id);
          if (done) { waiting.delete(id); done(ok, res); }
        });
        resolve({ host, waiting, next: -2000000 });
      });
      const ours = transport.onmessage;
      transport.onmessage = (m) => {
        const data = typeof m.data === 'string' ? JSON.parse(m.data) : m.data;
        if (data.type === QWebChannelMessageTypes.response && data.id !== undefined) {
          if (data.id in channel.execCallbacks) ours(m); else if (theirs) theirs(m);
          return;
        }
        ours(m);
        if (theirs) theirs(m);
      };
    });
  }
  const b = await window.__benchHost;
  const call = (name, args) => new Promise((resolve, reject) => {
    const id = b.next--;
    b.waiting.set(id, (ok, res) => (ok ? resolve(res) : reject(new Error(res))));
    b.host.call(id, name, JSON.stringify(args));
  });
  const times = [];
  for (let i = 0; i < %3; i++) {
    const t0 = performance.now();
    await call('%1', %2);
    times.push(performance.now() - t0);
  }
  return times;
})())JS")
        .arg(name, argsJs)
        .arg(count);
}

std::vector<double> numbers(const std::optional<QJsonValue> &v) {
    std::vector<double> out;
    if (v)
        for (const QJsonValue &x : v->toArray()) out.push_back(x.toDouble());
    return out;
}

void latencies(Program &host, Addin &addin, quint16 deadPort) {
    std::printf("=== latencies of the running host (remote debugging on, one start)\n");
    const quint16 devtoolsPort = closedPort();
    QProcessEnvironment env = host.env(addin.port(), deadPort);
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
               QStringLiteral("127.0.0.1:%1").arg(devtoolsPort));
    // Without the marks: their layout while hidden would spare the first show
    // work it does in the program as used.
    env.remove(QStringLiteral("LUMORA_START_MARKS"));
    Launch launch(host.binary, host.dir.path(), env);
    const StartResult started = launch.start(addin, host.expected, 60000);
    if (!started.ok) {
        std::printf("  the host did not start: %s\n", qPrintable(started.problem));
        return;
    }
    if (!spinUntil([&] { return !addin.host.isNull(); }, 10000)) {
        std::printf("  the host never greeted with \"23\"\n");
        return;
    }
    DevTools main;
    QString problem;
    if (!main.open(devtoolsPort, QStringLiteral("lumora://localhost/4"), problem)) {
        std::printf("  %s\n", qPrintable(problem));
        return;
    }

    // "00" -> the main window's first frame after it became visible. The page
    // stamps that frame with its wall clock; the send is stamped here.
    std::vector<double> shows;
    for (int i = 0; i < 10; ++i) {
        main.evaluate(QStringLiteral(R"JS(window.__shown = new Promise((resolve) => {
  const seen = () => {
    if (document.visibilityState !== 'visible') return;
    document.removeEventListener('visibilitychange', seen);
    requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now()));
  };
  document.addEventListener('visibilitychange', seen);
}), true)JS"));
        const double sent = wallMs();
        addin.host->sendTextMessage(QStringLiteral("00"));
        addin.host->flush();
        const auto shown = main.evaluate(QStringLiteral("window.__shown"), 10000);
        if (!shown) break;
        shows.push_back(shown->toDouble() - sent);
        addin.host->sendTextMessage(QStringLiteral("1"));  // hide both again
        main.evaluate(QStringLiteral(R"JS(new Promise((resolve) => {
  const check = () => (document.visibilityState === 'hidden' ? resolve(true) : setTimeout(check, 10));
  check();
}))JS"),
                      10000);
    }
    QStringList each;
    for (double v : shows) each << QString::number(v, 'f', 1);
    std::printf(
        "  add-in \"00\" to the main window's first frame: first show %.1f ms, median %.1f ms (%zu shows: "
        "%s)\n",
        shows.empty() ? 0 : shows.front(), median(shows), shows.size(),
        qPrintable(each.join(QLatin1Char(' '))));

    main.evaluate(roundTripScript(QStringLiteral("set_store"),
                                  QStringLiteral("{ key: 'bench_small', value: 'x' }"), 1));
    const auto gets = numbers(main.evaluate(
        roundTripScript(QStringLiteral("get_store"), QStringLiteral("{ key: 'bench_small' }"), 300)));
    std::printf("  get_store round trip through the bridge: median %.3f ms, p90 %.3f ms (%zu calls)\n",
                median(gets), percentile(gets, 0.9), gets.size());
    const auto sets = numbers(main.evaluate(roundTripScript(
        QStringLiteral("set_store"), QStringLiteral("{ key: 'bench_small', value: String(i) }"), 100)));
    std::printf("  set_store round trip (each a durable write): median %.3f ms, p90 %.3f ms (%zu calls)\n",
                median(sets), percentile(sets, 0.9), sets.size());
    const auto ids =
        numbers(main.evaluate(roundTripScript(QStringLiteral("get_window_id"), QStringLiteral("{}"), 300)));
    std::printf(
        "  get_window_id round trip (a synchronous command): median %.3f ms, p90 %.3f ms (%zu calls)\n",
        median(ids), percentile(ids, 0.9), ids.size());
}

// One more start of the host, traced: Chromium's trace over the DevTools
// protocol from the moment its endpoint answers, and both pages' performance
// entries. Everything is printed in ms from the process start; the trace file
// (Trace Event format: chrome://tracing, Perfetto) has monotonic microseconds,
// the clock of `process start at` below.
void trace(Program &host, Addin &addin, quint16 deadPort, const QString &file) {
    const QString categories = QStringLiteral(
        "toplevel,blink,blink.user_timing,v8,devtools.timeline,disabled-by-default-devtools.timeline,"
        "loading,navigation,renderer_host,content,startup,browser,disabled-by-default-v8.cpu_profiler");
    const quint16 devtoolsPort = closedPort();
    QProcessEnvironment env = host.env(addin.port(), deadPort);
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"),
               QStringLiteral("127.0.0.1:%1").arg(devtoolsPort));
    Launch launch(host.binary, host.dir.path(), env);

    DevTools browser;
    QJsonArray events;
    bool complete = false;
    browser.onEvent = [&](const QString &method, const QJsonObject &params) {
        if (method == QLatin1String("Tracing.dataCollected"))
            for (const QJsonValue &e : params[QStringLiteral("value")].toArray()) events.append(e);
        else if (method == QLatin1String("Tracing.tracingComplete"))
            complete = true;
    };
    const double startMono =
        std::chrono::duration<double, std::micro>(Clock::now().time_since_epoch()).count();
    const double startWall = wallMs();
    double tracingFrom = 0;
    const StartResult r = launch.start(
        addin, host.expected, 60000, 3000,
        [&] {
            QString problem;
            if (!browser.open(devtoolsPort, QString(), problem, 5)) {
                std::printf("  %s\n", qPrintable(problem));
                return;
            }
            browser.command(QStringLiteral("Tracing.start"),
                            {{QStringLiteral("categories"), categories},
                             {QStringLiteral("transferMode"), QStringLiteral("ReportEvents")}});
            tracingFrom = msSince(addin.runStart);
        },
        host.expectedMarks);
    std::printf("=== one traced host start (ms from process start)\n");
    std::printf("  tracing from %.0f ms; process start at monotonic %.0f us\n", tracingFrom, startMono);
    QStringList each;
    for (double g : r.greetingMs) each << QString::number(g, 'f', 0);
    QStringList marks;
    for (double m : r.markMs) marks << QString::number(m, 'f', 0);
    std::printf("  greetings at %s; start pages drawn at %s%s%s\n", qPrintable(each.join(QLatin1Char(' '))),
                qPrintable(marks.join(QLatin1Char(' '))), r.problem.isEmpty() ? "" : "; ",
                qPrintable(r.problem));

    std::map<QString, std::unique_ptr<DevTools>> pages;
    for (const char *route : {"/4", "/about"}) {
        DevTools &page = *(pages[QLatin1String(route)] = std::make_unique<DevTools>());
        QString problem;
        if (!page.open(devtoolsPort, QStringLiteral("lumora://localhost") + QLatin1String(route), problem))
            continue;
        const auto entries =
            page.evaluate(QStringLiteral("({ origin: performance.timeOrigin, entries: "
                                         "performance.getEntries().map((e) => e.toJSON()) })"));
        if (!entries) continue;
        const double origin = (*entries)[QStringLiteral("origin")].toDouble() - startWall;
        std::printf("  page %s: navigation starts at %.0f\n", route, origin);
        for (const QJsonValue &v : (*entries)[QStringLiteral("entries")].toArray()) {
            const QJsonObject e = v.toObject();
            const QString type = e[QStringLiteral("entryType")].toString();
            const QString name = e[QStringLiteral("name")].toString().section(QLatin1Char('/'), -1);
            const double at = origin + e[QStringLiteral("startTime")].toDouble();
            if (type == QLatin1String("navigation")) {
                for (const char *k :
                     {"responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"})
                    std::printf("    %-26s %.0f\n", k, origin + e[QLatin1String(k)].toDouble());
            } else if (type == QLatin1String("resource")) {
                std::printf("    %-26s %.0f .. %.0f (%lld bytes)\n", qPrintable(name.left(26)), at,
                            origin + e[QStringLiteral("responseEnd")].toDouble(),
                            qint64(e[QStringLiteral("decodedBodySize")].toDouble()));
            } else {
                std::printf("    %-26s %.0f (%s)\n", qPrintable(name.left(26)), at, qPrintable(type));
            }
        }
    }
    // The first show of the main window, traced too.
    if (addin.host && pages[QStringLiteral("/4")]) {
        DevTools &main = *pages[QStringLiteral("/4")];
        main.evaluate(QStringLiteral(R"JS(window.__shown = new Promise((resolve) => {
  document.addEventListener('visibilitychange', () =>
    requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now())));
}), true)JS"));
        const double sent = msSince(addin.runStart), sentWall = wallMs();
        addin.host->sendTextMessage(QStringLiteral("00"));
        const auto shown = main.evaluate(QStringLiteral("window.__shown"), 20000);
        std::printf("  first show: \"00\" sent at %.0f ms, first frame %.0f ms later\n", sent,
                    shown ? shown->toDouble() - sentWall : -1.0);
    }
    spinUntil([] { return false; }, 300);
    browser.command(QStringLiteral("Tracing.end"), {});
    spinUntil([&] { return complete; }, 30000);
    QFile out(file);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("traceEvents"), events}})
                      .toJson(QJsonDocument::Compact));
        std::printf("  trace: %s (%lld events)\n", qPrintable(QFileInfo(file).absoluteFilePath()),
                    qint64(events.size()));
    }
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser args;
    args.addHelpOption();
    args.addOption({QStringLiteral("host"), QStringLiteral("The host binary."), QStringLiteral("path")});
    args.addOption({QStringLiteral("floor"), QStringLiteral("The floor program."), QStringLiteral("path")});
    args.addOption({QStringLiteral("runs"), QStringLiteral("Starts of each program."), QStringLiteral("n"),
                    QStringLiteral("5")});
    args.addOption({QStringLiteral("log-config"), QStringLiteral("Logging configuration given to the host."),
                    QStringLiteral("file")});
    args.addOption({QStringLiteral("skip-latencies"), QStringLiteral("Only the start-up figures.")});
    args.addOption(
        {QStringLiteral("trace"),
         QStringLiteral("Instead of the figures: one traced host start, the trace into this file."),
         QStringLiteral("file")});
    args.process(app);
    if (!args.isSet(QStringLiteral("host")) || !args.isSet(QStringLiteral("floor"))) args.showHelp(2);
    const int runs = std::max(0, args.value(QStringLiteral("runs")).toInt());  // 0: latencies only

    Addin addin;
    const quint16 deadPort = closedPort();
    const auto binary = [&](const char *name) {
        return QFileInfo(args.value(QLatin1String(name))).absoluteFilePath();
    };
    Program floor{QStringLiteral("floor"), binary("floor"), {}, 0};
    Program host{QStringLiteral("host"), binary("host"), {}, 0};
    if (args.isSet(QStringLiteral("log-config")))
        QFile::copy(args.value(QStringLiteral("log-config")),
                    host.dir.filePath(QStringLiteral("log4rs.yaml")));

    std::printf("=== start-up: process start to the start pages' greetings, floor and host alternately\n");
    // The first start of each learns how many greetings to wait for.
    for (Program *p : {&floor, &host}) {
        Launch launch(p->binary, p->dir.path(), p->env(addin.port(), deadPort));
        const StartResult r = launch.start(addin, 0, 60000);
        p->expected = r.greetings;
        p->expectedMarks = r.marks;
        std::printf(
            "  %-5s first start (discarded): %d greetings, last at %.0f ms; %d start marks, last at "
            "%.0f ms%s%s\n",
            qPrintable(p->name), r.greetings, r.ms, r.marks, r.renderedMs, r.problem.isEmpty() ? "" : "; ",
            qPrintable(r.problem));
        if (r.greetings == 0) return 1;
    }

    if (args.isSet(QStringLiteral("trace"))) {
        trace(host, addin, deadPort, args.value(QStringLiteral("trace")));
        return 0;
    }

    if (runs == 0) {
        latencies(host, addin, deadPort);
        return 0;
    }
    std::map<QString, std::vector<StartResult>> results;
    const bool rendered = floor.expectedMarks > 0 && host.expectedMarks > 0;
    if (!rendered) std::printf("  (a program sent no start marks: no rendered figures)\n");
    std::printf(
        "  run  program  ms     CPU ms  memory MiB  PSS MiB  RSS MiB  procs  drawn  CPU ms  PSS MiB  "
        "greetings at (ms)\n");
    for (int i = 0; i < runs; ++i) {
        for (Program *p : {&floor, &host}) {
            Launch launch(p->binary, p->dir.path(), p->env(addin.port(), deadPort));
            const StartResult r = launch.start(addin, p->expected, 60000, 3000, nullptr, p->expectedMarks);
            launch.stop();
            if (!r.ok) {
                std::printf("  %-4d %-8s failed: %s\n", i + 1, qPrintable(p->name), qPrintable(r.problem));
                continue;
            }
            QStringList each;
            for (double g : r.greetingMs) each << QString::number(g, 'f', 0);
            const TreeMemory &m = r.memory;
            const TreeMemory &d = r.renderedMemory;
            std::printf("  %-4d %-8s %-6.0f %-7.0f %-11.1f %-8.1f %-8.1f %-6d %-6.0f %-7.0f %-8.1f %s\n",
                        i + 1, qPrintable(p->name), r.ms, m.cpuMs, m.uniqueMiB, m.pssMiB, m.rssMiB,
                        m.processes, r.renderedMs, d.cpuMs, d.pssMiB,
                        qPrintable(each.join(QLatin1Char(' '))));
            std::fflush(stdout);
            results[p->name].push_back(r);
        }
    }
    // Rows for a summary table, when asked for: figure, floor, ours, unit.
    std::unique_ptr<QFile> table;
    if (const QString file = qEnvironmentVariable("BENCH_TABLE"); !file.isEmpty()) {
        table = std::make_unique<QFile>(file);
        if (!table->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "cannot append to %s\n", qPrintable(file));
            table.reset();
        }
    }
    const auto both = [&](const char *what, auto field, const char *unit, const char *row = nullptr) {
        double m[2] = {0, 0};
        int k = 0;
        for (const char *name : {"floor", "host"}) {
            std::vector<double> v;
            for (const StartResult &r : results[QLatin1String(name)]) v.push_back(field(r));
            m[k++] = median(v);
        }
        std::printf("  %-44s floor %7.1f %s, host %7.1f %s, ratio %.2f\n", what, m[0], unit, m[1], unit,
                    m[0] > 0 ? m[1] / m[0] : 0.0);
        if (table && row)
            table->write(QStringLiteral("%1\t%2\t%3\t%4\n")
                             .arg(QLatin1String(row))
                             .arg(m[0], 0, 'f', unit[0] == 'M' ? 1 : 0)
                             .arg(m[1], 0, 'f', unit[0] == 'M' ? 1 : 0)
                             .arg(QString::fromLatin1(unit).trimmed())
                             .toUtf8());
    };
    std::printf("  medians of %d starts each:\n", runs);
    if (rendered) {
        // What a user waits for: both start pages drawn with their controls.
        both(
            "rendered: both start pages drawn", [](const StartResult &r) { return r.renderedMs; }, "ms ",
            "rendered start-up");
        both(
            "  CPU time of the process tree by then",
            [](const StartResult &r) { return r.renderedMemory.cpuMs; }, "ms ", "CPU by rendered");
        both(
            "  PSS summed by then", [](const StartResult &r) { return r.renderedMemory.pssMiB; }, "MiB",
            "PSS by rendered");
        both(
            "  memory of the process tree (pages once) by then",
            [](const StartResult &r) { return r.renderedMemory.uniqueMiB; }, "MiB");
    }
    both(
        "start-up (to the last start greeting)", [](const StartResult &r) { return r.ms; }, "ms ");
    // Each window's first connection is the one its entry script opens, so the
    // second greeting is the moment both windows can be reached.
    both(
        "both windows reachable (second greeting)",
        [](const StartResult &r) { return r.greetingMs.size() > 1 ? r.greetingMs[1] : r.ms; }, "ms ",
        "reachable start-up");
    both(
        "start-up (to the first greeting)", [](const StartResult &r) { return r.greetingMs.front(); }, "ms ");
    both(
        "CPU time of the process tree by the last greeting",
        [](const StartResult &r) { return r.memory.cpuMs; }, "ms ");
    both(
        "memory of the process tree (pages once)", [](const StartResult &r) { return r.memory.uniqueMiB; },
        "MiB");
    both(
        "  PSS summed (shifts with other programs)", [](const StartResult &r) { return r.memory.pssMiB; },
        "MiB");
    both(
        "  RSS summed (shared pages in every process)", [](const StartResult &r) { return r.memory.rssMiB; },
        "MiB");
    std::fflush(stdout);
    if (table) table->close();

    if (!args.isSet(QStringLiteral("skip-latencies"))) latencies(host, addin, deadPort);
    return 0;
}
