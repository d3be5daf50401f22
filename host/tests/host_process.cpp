/*
 * Runs the host executable as a child process and drives its pages over the DevTools protocol.
 * RunningHost picks the debugging port and hands it over in the environment; pages() asks that
 * port for the page list, and the socket addresses it returns are what PageSession opens.
 * PageSession sends numbered requests, and the socket's signal files each answer under its number
 * while evaluate() waits. A page needs installHostCaller() before callHost(), which evaluates a
 * call to the window.__call defined there.
 */
#include "host_process.h"

#include "test_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <csignal>

namespace lumora::test {

RunningHost::RunningHost(const QString &workDir, const QMap<QString, QString> &extra) {
    debugPort = freePort();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the host needs a real display
    env.insert(QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING"), QString::number(debugPort));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--no-sandbox --ignore-gpu-blocklist"));
    env.insert(QStringLiteral("LUMORA_ADDIN_PORT"), QString::number(freePort()));
    env.insert(QStringLiteral("HOME"), workDir);
    env.insert(QStringLiteral("XDG_DATA_HOME"), workDir + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), workDir + QStringLiteral("/cache"));
    // Applied last, so a caller's value wins over the ones above. Replacing the debugging port
    // this way would leave debugPort, and so pages(), on the old number.
    for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Returns before the host is up; waitForPages() does the waiting.
    process.start(QStringLiteral(LUMORA_HOST_BINARY), {});
}

RunningHost::~RunningHost() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QMap<QString, QString> RunningHost::pages() {
    QMap<QString, QString> urls;
    const QByteArray list = httpGet(QStringLiteral("http://127.0.0.1:%1/json/list").arg(debugPort));
    // Anything but a JSON array gives an empty map, which waitForPages() takes as not ready yet.
    for (const auto &v : QJsonDocument::fromJson(list).array()) {
        const QJsonObject o = v.toObject();
        if (o.value(QStringLiteral("type")).toString() == QLatin1String("page"))
            urls.insert(o.value(QStringLiteral("url")).toString(),
                        o.value(QStringLiteral("webSocketDebuggerUrl")).toString());
    }
    return urls;
}

bool RunningHost::waitForPages(QMap<QString, QString> *sockets, int timeoutMs) {
    const QMap<QString, QString> start{
        {QStringLiteral("main"), QStringLiteral("lumora://localhost/4")},
        {QStringLiteral("secondary"), QStringLiteral("lumora://localhost/about")}};
    return waitUntil(
        [&] {
            if (process.state() != QProcess::Running) return false;
            const auto listed = pages();
            for (auto it = start.begin(); it != start.end(); ++it) {
                if (!listed.contains(it.value())) return false;
                if (evaluate(listed.value(it.value()),
                             "document.readyState === 'complete' && !!window.qt ? 'ready' : 'no'") !=
                    QLatin1String("ready"))
                    return false;
                // Filled page by page, so after a false return it may hold just one of the two
                // labels.
                sockets->insert(it.key(), listed.value(it.value()));
            }
            return true;
        },
        timeoutMs);
}

long RunningHost::residentKb() const {
    QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // "VmRSS:   81234 kB" loses its six-character label, is trimmed to "81234 kB" and split at the
    // space, giving 81234.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void RunningHost::killNow() {
    if (process.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process.processId()), SIGKILL);
    // Lets QProcess notice the exit, so the destructor finds NotRunning and returns at once.
    process.waitForFinished(10000);
}

bool PageSession::open(const QString &socketUrl, int timeoutMs) {
    QObject::connect(&ws_, &QWebSocket::textMessageReceived, &ws_, [this](const QString &text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        // DevTools events carry no id and answer no request.
        if (!o.contains(QStringLiteral("id"))) return;
        const QJsonObject result = o.value(QStringLiteral("result")).toObject();
        // A script that throws reports exceptionDetails inside the result; a request the protocol
        // rejects has a top-level error instead.
        const bool thrown =
            result.contains(QStringLiteral("exceptionDetails")) || o.contains(QStringLiteral("error"));
        // A failure is stored as undefined rather than dropped, so the waiting evaluate() ends at
        // once instead of running into its timeout.
        answers_.insert(
            o.value(QStringLiteral("id")).toInt(),
            thrown ? QJsonValue(QJsonValue::Undefined)
                   : result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value")));
    });
    ws_.open(QUrl(socketUrl));
    return waitUntil([&] { return connected(); }, timeoutMs);
}

QJsonValue PageSession::evaluate(const QString &expression, int timeoutMs) {
    if (!connected()) return QJsonValue::Undefined;
    // Ids are not reused within a session, so an answer arriving after its timeout cannot be taken
    // for a later one.
    const int id = nextId_++;
    const QJsonObject msg{
        {"id", id},
        {"method", "Runtime.evaluate"},
        {"params", QJsonObject{{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}}};
    ws_.sendTextMessage(QString::fromUtf8(QJsonDocument(msg).toJson(QJsonDocument::Compact)));
    if (!waitUntil([&] { return answers_.contains(id) || !connected(); }, timeoutMs))
        return QJsonValue::Undefined;
    return answers_.take(id);
}

bool installHostCaller(PageSession &page) {
    // A second call in the same document finds window.__call and resolves at once; a reload
    // removes it. Ids count down from -1, replies whose id is not waiting are ignored, and an
    // empty result becomes null because JSON.parse would throw on it.
    const QJsonValue ok = page.evaluate(QStringLiteral(R"(new Promise((resolve) => {
  if (window.__call) return resolve(true);
  new QWebChannel(qt.webChannelTransport, (channel) => {
    const host = channel.objects.host, waiting = new Map();
    let next = -1;
    host.replied.connect((id, ok, result) => {
      const done = waiting.get(id);
      if (!done) return;
      waiting.delete(id);
      done({ok, result: result === '' ? null : JSON.parse(result)});
    });
    window.__call = (name, args) => new Promise((done) => {
      const id = next--;
      waiting.set(id, done);
      host.call(id, name, args);
    });
    resolve(true);
  });
}))"));
    return ok.toBool();
}

namespace {

// A JavaScript string literal of `text`.
QString jsString(const QString &text) {
    // The text is serialised as a one-element array and the brackets are cut off: a"b becomes
    // ["a\"b"] and then "a\"b".
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

}  // namespace

QJsonValue callHost(PageSession &page, const QString &command, const QJsonObject &args, int timeoutMs) {
    // Encoded twice: the arguments become JSON text here, and jsString() then quotes that text,
    // since host.call takes a string and not an object.
    const QString argsJson = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    return page.evaluate(QStringLiteral("window.__call(%1, %2)").arg(jsString(command), jsString(argsJson)),
                         timeoutMs);
}

QString evaluate(const QString &socketUrl, const QString &expression) {
    PageSession session;
    if (!session.open(socketUrl)) return {};
    // A value that is not a string comes back empty, so the expression has to produce a string, as
    // the 'ready' check does.
    return session.evaluate(expression).toString();
}

}  // namespace lumora::test
