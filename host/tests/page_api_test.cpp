// The platform calls pages make through the bridge: HTTP, files, dialogs,
// clipboard and browser, labelled windows. Dispatched through a CommandTable
// as the bridge does; HTTP against a raw server on loopback.

#include "app/PageWindow.h"
#include "app/WindowSet.h"
#include "bridge/CommandTable.h"
#include "bridge/Executor.h"
#include "bridge/PageDesktop.h"
#include "bridge/PageDialogs.h"
#include "bridge/PageEvents.h"
#include "bridge/PageFiles.h"
#include "bridge/PageGestures.h"
#include "bridge/PageGrants.h"
#include "bridge/PageHttp.h"
#include "bridge/PageWindows.h"
#include "events/HostEvents.h"
#include "store/Store.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QPushButton>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace lumora;

namespace {

// ---- calling through the table ------------------------------------------------

struct Answer {
    // Stays false when the wait in `call` runs out, so a test can tell a rejected command from one
    // that never answered; `ok` is false in both cases.
    bool answered = false;
    bool ok = false;
    QJsonValue value;
    // For a rejected command `value` holds the error text. `toString()` yields an empty string for
    // anything that is not a JSON string, so this is only meaningful when `ok` is false.
    QString error() const { return value.toString(); }
};

// Dispatches and waits for the answer, which may come from another thread.
Answer call(const CommandTable &table, const QString &name, const QJsonObject &args,
            const CallContext &ctx = {}) {
    // Lives on the heap and is shared with the callback, because an answer may arrive after `call`
    // has given up and returned; a local would be gone by then. The mutex is needed since the
    // callback may run on an executor's thread.
    struct Shared {
        std::mutex m;
        Answer a;
    };
    auto shared = std::make_shared<Shared>();
    // The callback holds its own `shared` pointer, which keeps the state alive for as long as the
    // table keeps the callback.
    table.dispatch(name, args, ctx, [shared](const CommandResult &r) {
        std::lock_guard lock(shared->m);
        shared->a = {true, r.ok(), pageValue(r)};
    });
    // The HTTP server and the network manager live on the test's thread and need its event loop,
    // so the wait has to let events run rather than block. Its result is dropped: after a time-out
    // the caller sees `answered` still false.
    test::waitUntil(
        [&] {
            std::lock_guard lock(shared->m);
            return shared->a.answered;
        },
        20000);
    // Locked again because, after a time-out, a late answer could be written while the copy is
    // being made.
    std::lock_guard lock(shared->m);
    return shared->a;
}

// Base64 is plain ASCII, so the Latin-1 conversion loses nothing.
QString base64(const QByteArray &b) { return QString::fromLatin1(b.toBase64()); }

// The 256 values 0 to 255 in order. They include NUL, CR, LF and sequences that are not UTF-8, so
// a path that treats the bytes as text at some point changes them and fails the comparison.
QByteArray allBytes() {
    QByteArray b;
    for (int i = 0; i < 256; ++i) b.append(char(i));
    return b;
}

// ---- a raw HTTP server on loopback ----------------------------------------------

struct Received {
    // `path` is the request target as sent, query included: "/echo?q=1" is kept whole.
    QByteArray method, path, body;
    // A repeated header overwrites the earlier one here; use `lines` when duplicates or the
    // original spelling matter.
    QMap<QByteArray, QByteArray> headers;        // lower-case names
    QList<QPair<QByteArray, QByteArray>> lines;  // every header line as it came, in order
};

// Builds a whole response with a computed length, so "no such thing" goes out with Content-Length
// 13. The reason phrase is "X" for every status. `Connection: close` matches the server, which
// hangs up after each answer.
QByteArray httpResponse(int status, const QByteArray &body,
                        const QList<QPair<QByteArray, QByteArray>> &headers = {}) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    // The headers come as a list and not a map so that one name can be sent twice, as the X-Multi
    // pair in `routes` is.
    for (const auto &[k, v] : headers) out += k + ": " + v + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

// Answers each request with what `respond` makes of it and remembers it.
class RawHttpServer {
public:
    using Responder = std::function<QByteArray(const Received &)>;

    // Port 0 lets the system pick a free port. Listening starts in the constructor, so `url()` can
    // be used as soon as the object exists, as the fixture does in `SetUp`.
    explicit RawHttpServer(Responder respond) : respond_(std::move(respond)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // Several clients may be waiting behind one signal, so the queue is drained until it
            // returns null.
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                // One buffer per connection, shared with the lambda: a request may come in several
                // pieces, and each `readyRead` appends to what is already there and tries again.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    serve(s, *buffer);
                });
                // The socket is the sender of this signal, so it must not be deleted on the spot;
                // `deleteLater` waits until control is back in the event loop.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    // Returns the live vector. The next request may reallocate it, so a reference such as
    // `received().back()` has to be taken again after a further call.
    const std::vector<Received> &received() const { return received_; }

private:
    // Called again for every piece that arrives, and returns without effect until the head and the
    // announced body are both in the buffer. Then it records the request, empties the buffer and
    // answers.
    void serve(QTcpSocket *s, QByteArray &buffer) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        // The blank line that ends the head has not come yet.
        if (end < 0) return;
        Received r;
        // Splitting at LF leaves a CR at the end of each line; the `trimmed()` calls below take it
        // off.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        // `value(0)` and `value(1)` give an empty array when the request line is too short, where
        // indexing would assert.
        r.method = first.value(0);
        r.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            // Skips a line with no colon or with nothing before it, since neither has a usable
            // name.
            if (colon <= 0) continue;
            r.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            // Keeps the name as it was written, unlike the lower-cased key in the map above.
            r.lines.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
        }
        // Without a Content-Length the body counts as empty.
        const qsizetype length = r.headers.value("content-length", "0").toLongLong();
        // The 4 is the CRLF CRLF after the head. With the head ending at 100 and a length of 4,
        // the request is complete from 108 bytes on.
        if (buffer.size() < end + 4 + length) return;  // body still coming
        r.body = buffer.mid(end + 4, length);
        // `r` already has its copies. Emptying the buffer keeps later bytes on the same connection
        // from recording this request a second time.
        buffer.clear();
        // Recorded before the answer is made, so a request that is then held still counts; the
        // tests on "/hold" wait for exactly that.
        received_.push_back(r);
        const QByteArray answer = respond_(r);
        if (answer.isEmpty()) return;  // held: the client waits until it gives up
        s->write(answer);
        // Closes only after the pending bytes have been written, so the answer is not cut short.
        s->disconnectFromHost();
    }

    QTcpServer server_;
    Responder respond_;
    std::vector<Received> received_;
};

// Echoes the request body with its content type; a few paths answer otherwise.
QByteArray routes(const Received &r) {
    // The comparisons take the target whole, query included, and the first match wins. "/echo" has
    // no entry of its own: it, "/echo?q=1" and "/upload" fall through to the echo at the end.
    if (r.path == "/missing") return httpResponse(404, "no such thing", {{"Content-Type", "text/plain"}});
    if (r.path == "/broken")
        return httpResponse(500, R"({"code":7,"message":"down"})", {{"Content-Type", "application/json"}});
    if (r.path == "/html")
        return httpResponse(502, "<html>bad gateway</html>", {{"Content-Type", "text/html"}});
    if (r.path == "/empty") return httpResponse(204, "");
    // Valid JSON that is neither an object nor an array, quotes included; a reader that accepts
    // just those two would reject it.
    if (r.path == "/scalar") return httpResponse(200, "\"just text\"");
    if (r.path == "/bytes")
        return httpResponse(200, allBytes(), {{"Content-Type", "application/octet-stream"}});
    // 302 followed by the plain page at "/new"; the method and body of the second request are what
    // the redirect tests look at.
    if (r.path == "/old") return httpResponse(302, "", {{"Location", "/new"}});
    if (r.path == "/new") return httpResponse(200, "moved here");
    if (r.path == "/see-other") return httpResponse(303, "", {{"Location", "/echo"}});
    if (r.path == "/temp") return httpResponse(307, "", {{"Location", "/echo"}});
    // The empty answer tells `serve` to leave the connection open and say nothing.
    if (r.path == "/hold") return {};
    // Same size as "/unsized" but with its length announced, so the two cover a cap that can be
    // judged from the headers and one that can't.
    if (r.path == "/big") return httpResponse(200, QByteArray(3 * 1024 * 1024, 'b'));
    if (r.path == "/unsized")  // no length: the body ends when the connection does
        return "HTTP/1.1 200 X\r\nConnection: close\r\n\r\n" + QByteArray(3 * 1024 * 1024, 'u');
    // "/away?to=" is 9 characters long, so `mid(9)` is the target address exactly as the test
    // wrote it.
    if (r.path.startsWith("/away?to=")) return httpResponse(302, "", {{"Location", r.path.mid(9)}});
    // Sends the request's own content type back, which lets a test choose how its reply is
    // labelled. X-Multi appears twice to show how repeated response headers are joined.
    return httpResponse(200, r.body,
                        {{"Content-Type", r.headers.value("content-type", "application/octet-stream")},
                         {"X-Multi", "a"},
                         {"X-Multi", "b"}});
}

// Each test gets a fresh server, table and network manager. The table is allowed to reach this one
// server; tests that need another origin, cap or time-out register a table of their own.
class PageApiHttp : public ::testing::Test {
protected:
    void SetUp() override { addHttp(table, network, HttpScope{{server.url(QString())}}); }

    // Builds the arguments of `http.fetch`. An undefined body leaves the `body` key out
    // altogether, which is not the same as sending null.
    QJsonObject request(const QString &url, const QString &method, const QString &responseType,
                        const QJsonValue &body = QJsonValue::Undefined, const QJsonObject &headers = {}) {
        QJsonObject o{{"url", url}, {"method", method}, {"headers", headers}, {"responseType", responseType}};
        if (!body.isUndefined()) o.insert("body", body);
        return o;
    }

    // Declared before `table` so that it is destroyed after it: the commands registered in the
    // table work with this manager.
    QNetworkAccessManager network;
    CommandTable table;
    RawHttpServer server{routes};
};

// ---- dialogs that answer as the test says ----------------------------------------

class FakeDialogs : public Dialogs {
public:
    std::vector<OpenDialogRequest> opens;
    std::vector<SaveDialogRequest> saves;
    std::vector<std::tuple<QString, QString, MessageKind>> messages;
    std::vector<std::tuple<QString, QString, std::optional<MessageKind>>> confirms;
    // What the next `open` answers; an empty list stands for a cancelled dialog.
    QStringList openAnswer;
    // Empty stands for a cancelled dialog, which the page should see as null.
    QString saveAnswer;
    bool confirmAnswer = false;
    std::vector<DialogButtons> buttons;    // of every message and confirmation, in order
    std::function<void()> pendingMessage;  // the user has not dismissed it yet
    // Counts everything asked of the user, so a test can prove that refused arguments never led to
    // a dialog.
    int calls() const { return int(opens.size() + saves.size() + messages.size() + confirms.size()); }

    // Records the request and then answers before returning, so the command's answer needs no user
    // and no further events.
    void open(QWidget *, const OpenDialogRequest &r, std::function<void(QStringList)> done) override {
        opens.push_back(r);
        done(openAnswer);
    }
    void save(QWidget *, const SaveDialogRequest &r, std::function<void(QString)> done) override {
        saves.push_back(r);
        done(saveAnswer);
    }
    // Unlike the other three methods this one does not answer: it stores `done`, and the test
    // plays the user by calling `pendingMessage`.
    void message(QWidget *, const QString &title, const QString &text, MessageKind kind,
                 const DialogButtons &b, std::function<void()> done) override {
        messages.emplace_back(title, text, kind);
        buttons.push_back(b);
        // Holds one callback at a time; a second message replaces the first one's.
        pendingMessage = std::move(done);
    }
    // `kind` is stored as the optional it came as, so "none given" stays distinct from an explicit
    // info.
    void confirm(QWidget *, const QString &title, const QString &text, std::optional<MessageKind> kind,
                 const DialogButtons &b, std::function<void(bool)> done) override {
        confirms.emplace_back(title, text, kind);
        buttons.push_back(b);
        done(confirmAnswer);
    }
};

}  // namespace

// ---- HTTP ------------------------------------------------------------------------------

TEST_F(PageApiHttp, MethodsHeadersAndBodiesArriveIntact) {
    // An empty `expectedType` means the content type is not checked, as in the two cases without a
    // body.
    struct Case {
        const char *method;
        QJsonValue body;
        QByteArray expectedBody;
        QByteArray expectedType;
    };
    // The non-ASCII name makes the comparison depend on UTF-8 encoding, and the mix of number,
    // boolean and array on the JSON being passed through unchanged.
    const QJsonObject json{{"name", QStringLiteral("Zhāng 张")}, {"n", 3}, {"list", QJsonArray{1, true}}};
    // One row per kind of body, plus two without. "patch" is in lower case on purpose: the server
    // must see it as PATCH.
    const Case cases[] = {
        {"GET", QJsonValue::Undefined, "", ""},
        {"DELETE", QJsonValue::Undefined, "", ""},
        {"POST", QJsonObject{{"type", "text"}, {"text", QStringLiteral("héllo\nworld")}},
         QStringLiteral("héllo\nworld").toUtf8(), "text/plain;charset=UTF-8"},
        {"PUT", QJsonObject{{"type", "json"}, {"json", json}},
         QJsonDocument(json).toJson(QJsonDocument::Compact), "application/json"},
        {"patch", QJsonObject{{"type", "binary"}, {"base64", base64(allBytes())}}, allBytes(),
         "application/octet-stream"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.method);
        // The count must grow by exactly one per call, which rules out a repeated or additional
        // request.
        const size_t before = server.received().size();
        const Answer a = call(table, "http.fetch",
                              request(server.url("/echo?q=1"), c.method, "text", c.body,
                                      {{"X-Trace", "abc 123"}, {"Accept-Language", "zh"}}));
        // Checked apart from `ok` so that a command that never answered is not reported as a
        // rejection with an empty text.
        ASSERT_TRUE(a.answered);
        ASSERT_TRUE(a.ok) << a.error().toStdString();
        ASSERT_EQ(server.received().size(), before + 1);
        const Received &r = server.received().back();
        // The method arrives in upper case whatever the page wrote.
        EXPECT_EQ(r.method, QByteArray(c.method).toUpper());
        EXPECT_EQ(r.path, "/echo?q=1");
        EXPECT_EQ(r.headers.value("x-trace"), "abc 123");
        EXPECT_EQ(r.headers.value("accept-language"), "zh");
        EXPECT_EQ(r.body, c.expectedBody);
        if (!c.expectedType.isEmpty()) {
            EXPECT_EQ(r.headers.value("content-type"), c.expectedType);
        }
        EXPECT_EQ(a.value["status"].toInt(), 200);
    }

    // The page's own Content-Type wins over the default.
    const Answer a =
        call(table, "http.fetch",
             request(server.url("/echo"), "POST", "json", QJsonObject{{"type", "text"}, {"text", "[1,2]"}},
                     {{"content-type", "application/json"}}));
    ASSERT_TRUE(a.ok) << a.error().toStdString();
    // The page wrote the name in lower case, and it still replaces the text/plain default that a
    // text body would get.
    EXPECT_EQ(server.received().back().headers.value("content-type"), "application/json");
    // "[1,2]" went out as text, came back unchanged, and is parsed because the request asked for
    // "json".
    EXPECT_EQ(a.value["body"], QJsonValue(QJsonArray{1, 2}));
    // Response headers: lower-case names, repeated ones joined.
    EXPECT_EQ(a.value["headers"]["x-multi"].toString(), "a, b");
    EXPECT_EQ(a.value["headers"]["content-type"].toString(), "application/json");
}

// A request carries the headers the page gave and nothing the network
// layer would add of its own (a language, encodings, an agent, Expect),
// apart from Host and the framing of a body; redirects included.
TEST_F(PageApiHttp, RequestsCarryExactlyThePagesHeaders) {
    using Lines = QList<QPair<QByteArray, QByteArray>>;
    // `expected` lists the complete set of other headers, so one the network layer adds by itself
    // fails the case just as a lost one does.
    struct Case {
        const char *name;
        const char *path;
        const char *method;
        QJsonValue body;
        QJsonObject headers;
        Lines expected;  // besides Host; Content-Length is checked against the body
    };
    // Holds both kinds of form field, a plain value and a file, so the multipart framing is
    // covered by the same header check.
    const QJsonObject form{{"type", "form"},
                           {"fields", QJsonArray{QJsonObject{{"name", "a"}, {"value", "b"}},
                                                 QJsonObject{{"name", "f"},
                                                             {"base64", base64(allBytes())},
                                                             {"fileName", "x.bin"},
                                                             {"mime", "image/png"}}}}};
    const QByteArray large(2 * 1024 * 1024, 'L');  // large enough for an "Expect: 100-continue"
    // The multipart row ends in "boundary=*" because the boundary is made per request; the loop
    // below puts the same star in what it received.
    const Case cases[] = {
        {"no headers", "/echo", "GET", QJsonValue::Undefined, {}, {}},
        {"the page's own",
         "/echo",
         "GET",
         QJsonValue::Undefined,
         {{"X-Trace", "t 1"}, {"Authorization", "Token abc"}},
         {{"X-Trace", "t 1"}, {"Authorization", "Token abc"}}},
        {"an empty value", "/echo", "DELETE", QJsonValue::Undefined, {{"X-Empty", ""}}, {{"X-Empty", ""}}},
        {"the page's agent, accept and language",
         "/echo",
         "GET",
         QJsonValue::Undefined,
         {{"User-Agent", "probe/1"}, {"Accept", "text/csv"}, {"Accept-Language", "en"}},
         {{"User-Agent", "probe/1"}, {"Accept", "text/csv"}, {"Accept-Language", "en"}}},
        {"a text body",
         "/echo",
         "POST",
         QJsonObject{{"type", "text"}, {"text", "hi"}},
         {},
         {{"Content-Type", "text/plain;charset=UTF-8"}}},
        {"a large body",
         "/echo",
         "PUT",
         QJsonObject{{"type", "binary"}, {"base64", base64(large)}},
         {{"Content-Type", "application/x-thing"}},
         {{"Content-Type", "application/x-thing"}}},
        {"an empty POST", "/echo", "POST", QJsonValue::Undefined, {}, {}},
        {"a form", "/echo", "POST", form, {}, {{"Content-Type", "multipart/form-data; boundary=*"}}},
        {"both hops of a redirect",
         "/old",
         "GET",
         QJsonValue::Undefined,
         {{"X-Trace", "r"}},
         {{"X-Trace", "r"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.received().size();
        const Answer a =
            call(table, "http.fetch", request(server.url(c.path), c.method, "text", c.body, c.headers));
        ASSERT_TRUE(a.ok) << a.error().toStdString();
        ASSERT_GT(server.received().size(), before);
        // Goes through every request this call caused and not just the last: for the redirect case
        // that is "/old" and then "/new", and both must carry the same headers.
        for (size_t i = before; i < server.received().size(); ++i) {
            const Received &r = server.received()[i];
            SCOPED_TRACE(r.path.toStdString());
            Lines got;
            // Counted instead of noted as seen, so a header sent twice is caught as well.
            int hosts = 0, lengths = 0;
            for (const auto &[name, value] : r.lines) {
                if (name.compare("Host", Qt::CaseInsensitive) == 0) {
                    ++hosts;
                    EXPECT_EQ(value, QUrl(server.url("/")).authority().toLatin1());
                } else if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
                    ++lengths;
                    EXPECT_EQ(value.toLongLong(), r.body.size());
                } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0 &&
                           value.startsWith("multipart/form-data; boundary=")) {
                    // The boundary can't be known in advance, so it is replaced by the star used
                    // in the expected list.
                    got.append({name, "multipart/form-data; boundary=*"});
                } else {
                    got.append({name, value});
                }
            }
            EXPECT_EQ(hosts, 1);
            // A body goes with its length; a request without one (POST aside) has none.
            const bool framed = r.method == "POST" || r.method == "PUT" || !r.body.isEmpty();
            // The empty POST announces a length of 0 and so counts 1, while the DELETE without a
            // body counts 0.
            EXPECT_EQ(lengths, framed ? 1 : 0);
            // Brings both lists to a comparable form: order and the case of names don't matter,
            // but values must match exactly, and duplicates stay in the list and so make a
            // difference.
            const auto sorted = [](const Lines &l) {
                std::vector<std::string> out;
                for (const auto &[name, value] : l)
                    out.push_back((name.toLower() + ": " + value).toStdString());
                std::sort(out.begin(), out.end());
                return out;
            };
            EXPECT_EQ(sorted(got), sorted(c.expected));
        }
    }
    // The last case was the redirect, so this confirms that its second hop was made and checked.
    EXPECT_EQ(server.received().back().path, "/new");
}

// Redirects go on as a browser's do: a POST moved by 301/302, and anything
// but GET and HEAD by 303, becomes a GET without its body; 307 keeps both;
// credentials stay with the origin the page addressed.
TEST_F(PageApiHttp, RedirectsKeepOrDropMethodBodyAndCredentialsAsBrowsersDo) {
    // `method2` and `body2` describe the request that arrives after the redirect, not the one the
    // page made.
    struct Case {
        const char *path;
        const char *method;
        const char *method2;
        QByteArray body2;
    };
    // "/old" answers 302, "/see-other" 303 and "/temp" 307. The first and last rows go through the
    // same 302: the POST turns into a GET, while the PUT stays a PUT and keeps "sent".
    const Case cases[] = {
        {"/old", "POST", "GET", ""},
        {"/see-other", "PUT", "GET", ""},
        {"/temp", "POST", "POST", "sent"},
        {"/old", "PUT", "PUT", "sent"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.method);
        const Answer a =
            call(table, "http.fetch",
                 request(server.url(c.path), c.method, "text",
                         QJsonObject{{"type", "text"}, {"text", "sent"}}, {{"Authorization", "T"}}));
        ASSERT_TRUE(a.ok) << a.error().toStdString();
        const Received &r = server.received().back();
        // Makes sure the request looked at is the second hop; if the redirect had not been
        // followed, the last one would still be at the first path.
        EXPECT_NE(r.path, QByteArray(c.path));
        EXPECT_EQ(r.method, c.method2);
        EXPECT_EQ(r.body, c.body2);
        // The content type has to go together with the body it describes, and stay where the body
        // stays.
        EXPECT_EQ(r.headers.contains("content-type"), !c.body2.isEmpty());
        EXPECT_EQ(r.headers.value("authorization"), "T");  // the same origin
    }

    // The same address on another port, which is enough to make it another origin.
    RawHttpServer other{routes};
    CommandTable both;
    // Both origins are in scope, so the redirect is permitted and the test sees what happens to
    // the headers and not a refusal.
    addHttp(both, network, HttpScope{{server.url(QString()), other.url(QString())}});
    const Answer moved = call(both, "http.fetch",
                              request(server.url("/away?to=" + other.url("/echo")), "GET", "text",
                                      QJsonValue::Undefined, {{"Authorization", "T"}, {"X-Trace", "x"}}));
    ASSERT_TRUE(moved.ok) << moved.error().toStdString();
    ASSERT_EQ(other.received().size(), 1u);
    // The credentials are withheld from the new origin, while an ordinary header such as X-Trace
    // goes along.
    EXPECT_FALSE(other.received()[0].headers.contains("authorization"));
    EXPECT_EQ(other.received()[0].headers.value("x-trace"), "x");
}

TEST_F(PageApiHttp, ASilentServiceTimesOutAndTheTransportEndsWithItsOwner) {
    // A table of its own, so that the short time-out applies to this call alone and the test
    // needn't sit through the default.
    CommandTable quick;
    HttpScope scope{{server.url(QString())}};
    // 1000 ms is what the error text below gives as "1 s".
    scope.transferTimeoutMs = 1000;
    addHttp(quick, network, scope);
    const Answer silent = call(quick, "http.fetch", request(server.url("/hold"), "GET", "text"));
    EXPECT_FALSE(silent.ok);
    EXPECT_EQ(silent.error(), "request timed out: no data for 1 s");

    // The transport is tied here to a plain QObject, so the test can end it at a chosen moment by
    // destroying that object.
    auto owner = std::make_unique<QObject>();
    CommandTable owned;
    addHttp(owned, *owner, HttpScope{{server.url(QString())}});
    // Dispatched without `call`, since the answer is expected only after the owner has gone. The
    // shared pointer keeps the result valid if the test ends before the callback runs.
    auto held = std::make_shared<Answer>();
    owned.dispatch("http.fetch", request(server.url("/hold"), "GET", "text"), {},
                   [held](const CommandResult &r) {
                       *held = {true, r.ok(), pageValue(r)};
                   });
    // Taken before the wait below runs the event loop through which the server gets its
    // connections, so the new request counts as an increase.
    const size_t before = server.received().size();
    // Ensures the request is really under way when the owner goes; otherwise the test might cancel
    // something that had not been sent.
    test::waitUntil([&] { return server.received().size() > before; }, 10000);
    // The pending call must be answered with an error and not left hanging, or the page would wait
    // for good.
    owner.reset();
    test::waitUntil([&] { return held->answered; }, 10000);
    EXPECT_FALSE(held->ok);
    EXPECT_EQ(held->error(), "request cancelled");
    // The table outlives the owner and its command is still registered; a call made now has to be
    // answered with the same error.
    const Answer after = call(owned, "http.fetch", request(server.url("/echo"), "GET", "text"));
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.error(), "request cancelled");
}

TEST_F(PageApiHttp, AReplyWithoutALengthIsGivenUpOnceItPassesTheCap) {
    CommandTable capped;
    HttpScope scope{{server.url(QString())}};
    // 1024 * 1024 is the 1048576 named in the error text, against a body of 3 MiB.
    scope.maxReplyBytes = 1024 * 1024;
    addHttp(capped, network, scope);
    // With no length announced, nothing in the headers shows that the body is too large, so the
    // cap has to act on the bytes as they come in.
    const Answer big = call(capped, "http.fetch", request(server.url("/unsized"), "GET", "binary"));
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error(), "the reply is larger than 1048576 bytes");
    // With 4 MiB the 3 MiB body fits. The closed connection is then the regular end of the reply
    // and must not be taken for a failure.
    scope.maxReplyBytes = 4 * 1024 * 1024;
    CommandTable roomy;
    addHttp(roomy, network, scope);
    const Answer whole = call(roomy, "http.fetch", request(server.url("/unsized"), "GET", "text"));
    ASSERT_TRUE(whole.ok) << whole.error().toStdString();
    EXPECT_EQ(whole.value["body"].toString(), QString(3 * 1024 * 1024, QChar('u')));
}

TEST_F(PageApiHttp, NamedUploadReportsProgressAndCanBeCancelled) {
    const QByteArray payload(256 * 1024, 'x');
    // The held answer keeps the transfer alive after the upload is complete, which leaves time to
    // ask for progress and to abort.
    QJsonObject args = request(server.url("/hold"), "POST", "text",
                               QJsonObject{{"type", "binary"}, {"base64", base64(payload)}});
    // Sits beside `url` and `method` in the arguments and is not part of the body.
    args.insert("progressId", "up-1");
    // The ids are kept per calling window. The calls below that leave this context out therefore
    // count as coming from another window.
    const CallContext main{QStringLiteral("main"), nullptr};
    // Shared with the callback because a failing ASSERT may leave the test while the fetch is
    // still unanswered.
    auto fetched = std::make_shared<Answer>();
    table.dispatch("http.fetch", args, main, [fetched](const CommandResult &r) {
        *fetched = {true, r.ok(), pageValue(r)};
    });

    // The whole body goes out; the server holds its answer.
    Answer progress;
    // Asks repeatedly until all 262144 bytes are reported as sent. The checks that follow report
    // the last progress seen if the wait runs out.
    test::waitUntil(
        [&] {
            progress = call(table, "http.progress", {{"progressId", "up-1"}}, main);
            return progress.ok && progress.value["sent"].toInteger() == payload.size();
        },
        10000);
    ASSERT_TRUE(progress.ok) << progress.error().toStdString();
    EXPECT_EQ(progress.value["sent"].toInteger(), payload.size());
    EXPECT_EQ(progress.value["total"].toInteger(), payload.size());
    // The id is the window's own: another window does not see it.
    EXPECT_TRUE(call(table, "http.progress", {{"progressId", "up-1"}}).value.isNull());
    // One transfer per id at a time.
    const Answer twice = call(table, "http.fetch", args, main);
    // The same arguments are refused while the first transfer holds the id, and the first one goes
    // on undisturbed.
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.error(), "progressId up-1 is already in use");

    const Answer aborted = call(table, "http.abort", {{"progressId", "up-1"}}, main);
    ASSERT_TRUE(aborted.ok);
    // True says that a transfer with this id was found and stopped.
    EXPECT_EQ(aborted.value, QJsonValue(true));
    // The aborted fetch gets an answer of its own, besides the one to `http.abort`.
    test::waitUntil([&] { return fetched->answered; }, 10000);
    EXPECT_FALSE(fetched->ok);
    EXPECT_EQ(fetched->error(), "request cancelled");
    // The id is released with the transfer: progress turns to null again, and a second abort
    // answers false instead of failing.
    EXPECT_TRUE(call(table, "http.progress", {{"progressId", "up-1"}}, main).value.isNull());
    EXPECT_EQ(call(table, "http.abort", {{"progressId", "up-1"}}, main).value, QJsonValue(false));

    // Refused are an empty string, a value that is not a string, and a string of 101 harmless
    // letters, which can only fail by its length.
    for (const QJsonValue &bad : {QJsonValue(""), QJsonValue(7), QJsonValue(QString(101, QChar('a')))}) {
        QJsonObject b = request(server.url("/echo"), "GET", "text");
        b.insert("progressId", bad);
        const Answer refused = call(table, "http.fetch", b, main);
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(refused.error().contains("progressId")) << refused.error().toStdString();
    }
}

TEST_F(PageApiHttp, MultipartFormCarriesFieldsAndFilesIntact) {
    // The bytes include CRLFs and a line that looks like a separator, so the content can only
    // survive if the real boundary does not occur in it and nothing is re-encoded.
    const QByteArray picture = allBytes() + QByteArray("\r\n--not-a-boundary\r\n") + allBytes();
    const QJsonObject body{
        {"type", "form"},
        {"fields", QJsonArray{QJsonObject{{"name", "folder"}, {"value", QStringLiteral("我的 \"slides\"")}},
                              QJsonObject{{"name", "file"},
                                          {"base64", base64(picture)},
                                          {"fileName", "pic.png"},
                                          {"mime", "image/png"}}}}};
    // A Content-Type from the page would lose the boundary; it is replaced.
    const Answer a =
        call(table, "http.fetch",
             request(server.url("/upload"), "POST", "text", body, {{"Content-Type", "application/json"}}));
    ASSERT_TRUE(a.ok) << a.error().toStdString();
    const Received &r = server.received().back();
    const QByteArray type = r.headers.value("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
    // "boundary=" is 9 characters long; what follows is the boundary, possibly in quotes.
    QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // The quotes are syntax of the header and don't appear in the body's separators.
    if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);

    QList<QByteArray> parts;
    const QByteArray sep = "--" + boundary;
    qsizetype at = r.body.indexOf(sep);
    // Cuts the body between consecutive separators. The text after the last one is not a part, so
    // the loop stops there.
    while (at >= 0) {
        const qsizetype next = r.body.indexOf(sep, at + sep.size());
        if (next < 0) break;
        // Past the separator come 2 bytes of CRLF, and 2 more stand before the next one. With a
        // 10-byte separator at 0 and a 50-byte part, the next is at 64, and 64 - 0 - 10 - 4 gives
        // the 50 back.
        parts << r.body.mid(at + sep.size() + 2, next - at - sep.size() - 4);  // strip CRLFs
        at = next;
    }
    // Exactly the two fields; a boundary that also occurred inside the picture would produce more.
    ASSERT_EQ(parts.size(), 2);
    // The first blank line ends the part's own headers. Later ones belong to the content and stay
    // in it.
    const auto split = [](const QByteArray &part) {
        const qsizetype end = part.indexOf("\r\n\r\n");
        return std::make_pair(part.left(end), part.mid(end + 4));
    };
    const auto [head0, body0] = split(parts[0]);
    EXPECT_TRUE(head0.contains(R"(form-data; name="folder")")) << head0.toStdString();
    EXPECT_EQ(body0, QStringLiteral("我的 \"slides\"").toUtf8());
    const auto [head1, body1] = split(parts[1]);
    EXPECT_TRUE(head1.contains(R"(form-data; name="file"; filename="pic.png")")) << head1.toStdString();
    EXPECT_TRUE(head1.contains("Content-Type: image/png")) << head1.toStdString();
    // Byte for byte, with the look-alike separator still inside.
    EXPECT_EQ(body1, picture);
}

TEST_F(PageApiHttp, AnyStatusIsAnAnswerAndBodiesComeInTheAskedType) {
    struct Case {
        const char *path;
        const char *type;
        int status;
        QJsonValue body;
    };
    // A 404 and a 500 are here beside the successes because the call resolves for them too. A 204
    // read as JSON gives null instead of a parse error, and binary bodies come back as base64.
    const Case cases[] = {
        {"/missing", "text", 404, QStringLiteral("no such thing")},
        {"/broken", "json", 500, QJsonObject{{"code", 7}, {"message", "down"}}},
        {"/empty", "json", 204, QJsonValue::Null},
        {"/scalar", "json", 200, QStringLiteral("just text")},
        {"/bytes", "binary", 200, base64(allBytes())},
        {"/old", "text", 200, QStringLiteral("moved here")},  // redirect followed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const Answer a = call(table, "http.fetch", request(server.url(c.path), "GET", c.type));
        // A rejection is kept for requests that got no usable reply; the page judges the status
        // itself.
        ASSERT_TRUE(a.ok) << a.error().toStdString();
        EXPECT_EQ(a.value["status"].toInt(), c.status);
        EXPECT_EQ(a.value["body"], c.body);
    }
    // Confirms that the last row's text came from the redirect's target.
    EXPECT_EQ(server.received().back().path, "/new");
}

TEST_F(PageApiHttp, NonJsonBodyForJsonIsRejectedClearly) {
    // An HTML error page where the page asked for JSON, as a gateway in front of a service might
    // send it.
    const Answer a = call(table, "http.fetch", request(server.url("/html"), "GET", "json"));
    ASSERT_TRUE(a.answered);
    EXPECT_FALSE(a.ok);
    // The status is part of the text, as the rejected page has no other way to learn that it was a
    // 502.
    EXPECT_EQ(a.error(), "response body is not JSON (HTTP status 502)");
}

TEST_F(PageApiHttp, OnlyHttpAddressesLeave) {
    // Other schemes, an http address without a host, and two strings with no usable scheme: a
    // relative path, and a bare host and port.
    const char *refused[] = {"file:///etc/passwd",  "ftp://127.0.0.1/x",  "lumora://localhost/4",
                             "javascript:alert(1)", "data:text/plain,hi", "http:///no-host",
                             "/relative/path",      "127.0.0.1:80"};
    for (const char *url : refused) {
        SCOPED_TRACE(url);
        const Answer a = call(table, "http.fetch", request(QString::fromLatin1(url), "GET", "text"));
        ASSERT_TRUE(a.answered);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.error().startsWith("url not allowed")) << a.error().toStdString();
    }
    // The fixture's server saw no request from any of these attempts.
    EXPECT_TRUE(server.received().empty());
}

TEST_F(PageApiHttp, ConnectionRefusedRejectsWithTheErrorText) {
    // A port nobody listens on, so the connection attempt itself fails.
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(test::freePort());
    CommandTable t;
    // The address is put in scope; otherwise the call would be refused as not allowed before a
    // connection was tried.
    addHttp(t, network, HttpScope{{url}});
    const Answer a = call(t, "http.fetch", request(url, "GET", "text"));
    ASSERT_TRUE(a.answered);
    EXPECT_FALSE(a.ok);
    // The wording comes from the network layer, so just the telling word is looked for, in either
    // case.
    EXPECT_TRUE(a.error().contains("refused", Qt::CaseInsensitive)) << a.error().toStdString();
}

// What pages may reach through the host: the configured origins and no
// other, with none of the headers that would make a request pass for the
// browser's or another site's, and no reply larger than the cap.
TEST_F(PageApiHttp, RequestsReachOnlyTheConfiguredOriginsWithThePagesOwnHeaders) {
    RawHttpServer intranet{routes};
    CommandTable scoped;
    HttpScope scope;
    // `intranet` is left out on purpose: it runs and would answer, so reaching it would show in
    // its `received()`.
    scope.origins = {server.url(QString())};
    scope.maxReplyBytes = 1024 * 1024;
    addHttp(scoped, network, scope);
    // Reused below so that an address differs from the permitted one in its host or scheme alone.
    const QString port = QString::number(QUrl(server.url("/")).port());

    // The first differs in its port, the next three in host name or scheme at the same port.
    // "localhost" and "[::1]" mean the same machine but are still other origins, since origins are
    // compared and not the machines behind them.
    const QString outside[] = {
        intranet.url("/echo"),
        "http://localhost:" + port + "/echo",
        "https://127.0.0.1:" + port + "/echo",
        "http://[::1]:" + port + "/echo",
        "http://10.0.0.7/admin",
        "http://169.254.169.254/latest/meta-data/",
    };
    for (const QString &url : outside) {
        SCOPED_TRACE(url.toStdString());
        const Answer a = call(scoped, "http.fetch", request(url, "GET", "text"));
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.error().startsWith("url not allowed")) << a.error().toStdString();
    }
    // A configured service may not send the request on elsewhere.
    const Answer redirected =
        call(scoped, "http.fetch", request(server.url("/away?to=" + intranet.url("/echo")), "GET", "text"));
    // The first hop is in scope and is made; the refusal comes at the redirect, and the error says
    // so.
    EXPECT_FALSE(redirected.ok);
    EXPECT_TRUE(redirected.error().contains("redirect")) << redirected.error().toStdString();
    // The target was not contacted at all, which is stronger than its answer being kept from the
    // page.
    EXPECT_TRUE(intranet.received().empty());

    for (const char *header :
         {"Host", "origin", "Cookie", "Referer", "Proxy-Authorization", "Sec-Fetch-Site"}) {
        // "origin" is written in lower case to show that the names are matched regardless of case.
        SCOPED_TRACE(header);
        const Answer a = call(scoped, "http.fetch",
                              request(server.url("/echo"), "GET", "text", QJsonValue::Undefined,
                                      {{QString::fromLatin1(header), "x"}}));
        EXPECT_FALSE(a.ok);
        // The error repeats the name in the page's own spelling.
        EXPECT_EQ(a.error(), QStringLiteral("invalid args: header `%1` is not allowed").arg(header));
    }

    // After the refusals the same table still serves the permitted origin, with one request per
    // call.
    const size_t before = server.received().size();
    const Answer within = call(scoped, "http.fetch", request(server.url("/echo"), "GET", "text"));
    ASSERT_TRUE(within.ok) << within.error().toStdString();
    ASSERT_EQ(server.received().size(), before + 1);

    // This reply announces its 3 MiB in Content-Length, unlike "/unsized", and must end in the
    // same error.
    const Answer big = call(scoped, "http.fetch", request(server.url("/big"), "GET", "binary"));
    EXPECT_FALSE(big.ok);
    EXPECT_EQ(big.error(), "the reply is larger than 1048576 bytes");
    EXPECT_TRUE(intranet.received().empty());
}

// ---- files ------------------------------------------------------------------------------

// The file operations themselves, inside the program's (marked) default
// cache folder, where pages may do all of them.
class PageApiFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to succeed before a test runs, as the file commands are tried inside the folder it
        // prepares. A failed ASSERT in `SetUp` keeps the test body from running.
        ASSERT_TRUE(grants.prepareDefaultCache());
        addFiles(table, files, grants);
    }
    // Gives an absolute path inside the cache folder, which the commands insist on.
    QString at(const QString &name) const { return dir.filePath(name); }

    CommandTable table;
    // Must stay ahead of `dir` and `grants`, whose initialisers read its path.
    QTemporaryDir tmp;
    // Has to name the folder that `prepareDefaultCache` sets up below the path returned by the
    // lambda in `grants`; elsewhere the tests would be working outside the permitted area.
    QDir dir{tmp.filePath("LUMORA")};
    PageGrants grants{{tmp.filePath("lumora_store"), Store::openInMemory(), [this] { return tmp.path(); }}};
    Executor files{QStringLiteral("files"), 2};
};

TEST_F(PageApiFiles, TextAndBinaryRoundTrip) {
    // Contains both CRLF and a lone LF, so a translation of line ends on writing or reading would
    // show.
    const QString text = QStringLiteral("配色 palette ✓\r\nline two\n");
    ASSERT_TRUE(call(table, "fs.writeTextFile", {{"path", at("notes.txt")}, {"contents", text}}).ok);
    // Read from disk directly, so that a write and a read that were wrong in the same way could
    // not cancel out.
    EXPECT_EQ(test::readFile(at("notes.txt")), text.toUtf8());
    EXPECT_EQ(call(table, "fs.readTextFile", {{"path", at("notes.txt")}}).value, QJsonValue(text));

    // 256 * 300 = 76800 bytes.
    const QByteArray bytes = allBytes().repeated(300);
    ASSERT_TRUE(call(table, "fs.writeFile", {{"path", at("pic.bin")}, {"base64", base64(bytes)}}).ok);
    EXPECT_EQ(test::readFile(at("pic.bin")), bytes);
    EXPECT_EQ(call(table, "fs.readFile", {{"path", at("pic.bin")}}).value, QJsonValue(base64(bytes)));

    // Overwriting replaces the whole file.
    ASSERT_TRUE(call(table, "fs.writeTextFile", {{"path", at("pic.bin")}, {"contents", "short"}}).ok);
    // 5 bytes are left of the 76800; a write that did not truncate would leave the old tail
    // behind.
    EXPECT_EQ(test::readFile(at("pic.bin")), "short");

    EXPECT_EQ(call(table, "fs.exists", {{"path", at("notes.txt")}}).value, QJsonValue(true));
    // An absent file is a plain false and not an error.
    EXPECT_EQ(call(table, "fs.exists", {{"path", at("nothing.txt")}}).value, QJsonValue(false));
}

// Free space is the volume's, for a folder and for one not made yet (its
// parent's volume), as the system reports it (others may write meanwhile).
TEST_F(PageApiFiles, FreeSpaceOfTheVolumeHoldingAPath) {
    // Kept as a double because that is how the number reaches the page in JSON.
    const double expected = double(QStorageInfo(dir.path()).bytesAvailable());
    ASSERT_GT(expected, 0);
    // None of the three levels of "not/made/yet" exists, so the answer must come from the nearest
    // folder above that does.
    for (const QString &path : {dir.path(), at("not/made/yet")}) {
        const Answer a = call(table, "fs.freeSpace", {{"path", path}});
        ASSERT_TRUE(a.ok) << a.error().toStdString();
        ASSERT_TRUE(a.value.isDouble()) << path.toStdString();
        EXPECT_NEAR(a.value.toDouble(), expected, 256.0 * 1024 * 1024) << path.toStdString();
    }
}

TEST_F(PageApiFiles, FailuresAreReportedWithThePath) {
    // The byte 0xE9 is "é" in Latin-1; in UTF-8 it opens a three-byte sequence, and with nothing
    // after it the file is invalid.
    QFile bad(at("latin1.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("caf\xe9");
    // Flushes the bytes to disk before the command reads them.
    bad.close();

    struct Case {
        const char *name;
        QJsonObject args;
        const char *why;
    };
    const Case cases[] = {
        {"fs.readFile", {{"path", at("nothing.bin")}}, "failed to read"},
        {"fs.readTextFile", {{"path", at("latin1.txt")}}, "not UTF-8"},
        {"fs.readFile", {{"path", dir.path()}}, "is a directory"},
        {"fs.writeTextFile", {{"path", at("no/such/dir/x.txt")}, {"contents", "x"}}, "failed to write"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer a = call(table, c.name, c.args);
        ASSERT_TRUE(a.answered);
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.error().contains(c.why)) << a.error().toStdString();
        // The path must appear as the page gave it, so that a failure can be traced to its call.
        EXPECT_TRUE(a.error().contains(c.args["path"].toString())) << a.error().toStdString();
    }
}

TEST_F(PageApiFiles, DirectoriesCreatedAndRemovedRecursively) {
    // Three levels, none of which exists yet, so the parent "a/b" is absent for the first attempt.
    const QString deep = at("a/b/c");
    EXPECT_FALSE(call(table, "fs.createDir", {{"path", deep}, {"recursive", false}}).ok);  // no parent
    ASSERT_TRUE(call(table, "fs.createDir", {{"path", deep}, {"recursive", true}}).ok);
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(call(table, "fs.createDir", {{"path", deep}, {"recursive", true}}).ok);  // already there
    // Without `recursive` an existing folder is an error, while the recursive call above accepts
    // it.
    EXPECT_FALSE(call(table, "fs.createDir", {{"path", deep}, {"recursive", false}}).ok);
    ASSERT_TRUE(call(table, "fs.writeTextFile", {{"path", deep + "/f.txt"}, {"contents", "x"}}).ok);

    // Not empty: only the recursive removal takes it, contents and all.
    const Answer refused = call(table, "fs.removeDir", {{"path", at("a")}, {"recursive", false}});
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.error().contains("not empty")) << refused.error().toStdString();
    // The refused removal must not have deleted a part of the contents.
    EXPECT_TRUE(QFileInfo::exists(deep + "/f.txt"));
    ASSERT_TRUE(call(table, "fs.removeDir", {{"path", at("a")}, {"recursive", true}}).ok);
    EXPECT_FALSE(QFileInfo::exists(at("a")));

    ASSERT_TRUE(call(table, "fs.createDir", {{"path", at("empty")}, {"recursive", false}}).ok);
    // An empty folder needs no recursion.
    EXPECT_TRUE(call(table, "fs.removeDir", {{"path", at("empty")}, {"recursive", false}}).ok);
    // Removing what is gone fails even when recursive, unlike the recursive creation of what
    // already exists.
    EXPECT_FALSE(call(table, "fs.removeDir", {{"path", at("empty")}, {"recursive", true}}).ok);  // gone

    // A file is not a directory; a link to a directory is not emptied through.
    ASSERT_TRUE(call(table, "fs.writeTextFile", {{"path", at("file")}, {"contents", "x"}}).ok);
    EXPECT_FALSE(call(table, "fs.removeDir", {{"path", at("file")}, {"recursive", true}}).ok);
    EXPECT_TRUE(QFileInfo::exists(at("file")));
    // Made directly and not by command, as these two lines just set the scene for the link.
    ASSERT_TRUE(QDir().mkpath(at("target/inner")));
    ASSERT_TRUE(QFile::link(at("target"), at("link")));
    EXPECT_FALSE(call(table, "fs.removeDir", {{"path", at("link")}, {"recursive", true}}).ok);
    // The target's contents are still there: the removal did not follow the link.
    EXPECT_TRUE(QFileInfo(at("target/inner")).isDir());
}

TEST_F(PageApiFiles, RelativeAndEmptyPathsAreRefusedBeforeAnythingHappens) {
    test::ScopedWorkDir wd;  // where a relative path would land
    // The blank strings must be refused like the empty one, and a relative path in all its forms,
    // with or without a leading dot.
    const char *paths[] = {"", "   ", "notes.txt", "./notes.txt", "../notes.txt", "sub/notes.txt"};
    for (const char *p : paths) {
        for (const char *name : {"fs.readFile", "fs.readTextFile", "fs.writeFile", "fs.writeTextFile",
                                 "fs.createDir", "fs.removeDir", "fs.exists"}) {
            SCOPED_TRACE(std::string(name) + " '" + p + "'");
            // Holds a valid value for every other key the seven commands may need, so `path` is
            // the one thing they can object to.
            const QJsonObject args{{"path", p}, {"base64", ""}, {"contents", "x"}, {"recursive", true}};
            const Answer a = call(table, name, args);
            ASSERT_TRUE(a.answered);
            EXPECT_FALSE(a.ok);
            // Compares just the start, so the empty and the relative paths may each have their own
            // explanation after it.
            EXPECT_TRUE(a.error().startsWith("invalid args: `path`")) << a.error().toStdString();
        }
    }
    EXPECT_TRUE(QDir(wd.path()).isEmpty());
}

// ---- dialogs ------------------------------------------------------------------------------

class PageApiDialogs : public ::testing::Test {
protected:
    void SetUp() override { addDialogs(table, dialogs, grants); }
    // Shared with the commands, so the test can set the answers and read the requests of the very
    // object they use.
    std::shared_ptr<FakeDialogs> dialogs = std::make_shared<FakeDialogs>();
    QTemporaryDir tmp;
    PageGrants grants{{tmp.filePath("lumora_store"), nullptr, [this] { return tmp.path(); }}};
    CommandTable table;
};

TEST_F(PageApiDialogs, OpenAnswersOnePathManyOrNull) {
    // The three spellings of an extension, bare, with "*." and with ".", should all reach the
    // dialog bare.
    const QJsonObject filters{
        {"filters",
         QJsonArray{QJsonObject{{"name", "Images"}, {"extensions", QJsonArray{"png", "*.jpg", ".gif"}}}}}};
    // Two paths, although the first call does not ask for several: it must then answer just the
    // first.
    dialogs->openAnswer = {"/home/u/a.png", "/home/u/b.png"};

    QJsonObject single = filters;
    single.insert("title", "Pick");
    single.insert("defaultPath", "/home/u");
    EXPECT_EQ(call(table, "dialog.open", single).value, QJsonValue("/home/u/a.png"));
    // Refers into the recorded vector, so it is read here before the next `dialog.open` makes that
    // vector grow.
    const OpenDialogRequest &r = dialogs->opens.back();
    EXPECT_EQ(r.title, "Pick");
    EXPECT_EQ(r.defaultPath, "/home/u");
    ASSERT_EQ(r.filters.size(), 1);
    EXPECT_EQ(r.filters[0].name, "Images");
    EXPECT_EQ(r.filters[0].extensions, (QStringList{"png", "jpg", "gif"}));
    // `multiple` and `directory` were left out of the arguments and count as false.
    EXPECT_FALSE(r.multiple);
    EXPECT_FALSE(r.directory);

    QJsonObject many = filters;
    // With `multiple` the same two paths come back as an array.
    many.insert("multiple", true);
    EXPECT_EQ(call(table, "dialog.open", many).value,
              QJsonValue(QJsonArray{"/home/u/a.png", "/home/u/b.png"}));

    dialogs->openAnswer = {"/home/u/folder"};
    EXPECT_EQ(call(table, "dialog.open", {{"directory", true}}).value, QJsonValue("/home/u/folder"));
    EXPECT_TRUE(dialogs->opens.back().directory);

    dialogs->openAnswer = {};  // cancelled
    const Answer cancelled = call(table, "dialog.open", {});
    // Cancelling is a normal outcome: the call succeeds with null.
    EXPECT_TRUE(cancelled.ok);
    EXPECT_TRUE(cancelled.value.isNull());
}

TEST_F(PageApiDialogs, SaveMessageAndConfirm) {
    dialogs->saveAnswer = "/home/u/palette.png";
    EXPECT_EQ(call(table, "dialog.save", {{"defaultPath", "palette.png"}}).value,
              QJsonValue("/home/u/palette.png"));
    EXPECT_EQ(dialogs->saves.back().defaultPath, "palette.png");
    // An empty path from the dialog is a cancel, and the page gets null and not an empty string.
    dialogs->saveAnswer.clear();
    EXPECT_TRUE(call(table, "dialog.save", {}).value.isNull());

    dialogs->confirmAnswer = true;
    EXPECT_EQ(call(table, "dialog.confirm", {{"message", "Delete?"}, {"title", "Folder"}}).value,
              QJsonValue(true));
    // The title and text arrive in the dialog's order, and no kind given stays no kind.
    EXPECT_EQ(dialogs->confirms.back(), std::make_tuple(QString("Folder"), QString("Delete?"), std::nullopt));
    dialogs->confirmAnswer = false;
    EXPECT_EQ(call(table, "dialog.confirm", {{"message", "Delete?"}}).value, QJsonValue(false));
    // The kind of a confirmation picks its icon; null is the same as none.
    for (const auto &[kind, expected] :
         {std::pair{QJsonValue("warning"), std::optional(MessageKind::Warning)},
          std::pair{QJsonValue("error"), std::optional(MessageKind::Error)},
          std::pair{QJsonValue("info"), std::optional(MessageKind::Info)},
          std::pair{QJsonValue(QJsonValue::Null), std::optional<MessageKind>()}}) {
        // Every kind must be accepted; what the dialog was handed is compared next.
        EXPECT_TRUE(call(table, "dialog.confirm", {{"message", "Clear?"}, {"kind", kind}}).ok);
        EXPECT_EQ(std::get<2>(dialogs->confirms.back()), expected);
    }

    // The message call answers only once the user has dismissed the box.
    bool answered = false;
    // Goes through `dispatch` because `call` would wait for an answer that can't come until the
    // test dismisses the box.
    table.dispatch("dialog.message", {{"message", "Saved"}, {"kind", "warning"}}, {},
                   [&](const CommandResult &r) { answered = r.ok(); });
    // Gives a premature answer the chance to arrive before the check that there is none.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    ASSERT_TRUE(dialogs->pendingMessage);
    EXPECT_EQ(std::get<1>(dialogs->messages.back()), "Saved");
    EXPECT_EQ(std::get<2>(dialogs->messages.back()), MessageKind::Warning);
    // Stands for the user's click; the answer follows within this call, so it can be checked
    // without waiting.
    dialogs->pendingMessage();
    EXPECT_TRUE(answered);
}

// The page says what the buttons read, in its language; without labels the toolkit's own stay.
TEST_F(PageApiDialogs, ButtonLabelsComeFromThePage) {
    EXPECT_TRUE(
        call(table, "dialog.confirm", {{"message", "清除？"}, {"okLabel", "确认"}, {"cancelLabel", "取消"}})
            .ok);
    // `buttons` is filled by messages and confirmations alike, so `back()` is the latest box of
    // either kind.
    EXPECT_EQ(dialogs->buttons.back().ok, "确认");
    EXPECT_EQ(dialogs->buttons.back().cancel, "取消");
    // Not dismissed here, so the answer is ignored; the labels are already recorded when the box
    // is asked for.
    table.dispatch("dialog.message", {{"message", "已是最新版"}, {"okLabel", "确认"}}, {},
                   [](const CommandResult &) {});
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->buttons.back().ok, "确认");
    EXPECT_TRUE(call(table, "dialog.confirm", {{"message", "Delete?"}}).ok);
    // Empty labels are how the dialog is told to keep the toolkit's own texts.
    EXPECT_TRUE(dialogs->buttons.back().ok.isEmpty());
    // A label that is not a string is refused and not converted.
    EXPECT_FALSE(call(table, "dialog.confirm", {{"message", "Delete?"}, {"okLabel", 1}}).ok);
}

// The Qt implementation itself, driven without a user: the dialogs it opens
// carry the filters and answer what is clicked.
TEST(PageApiQtDialogs, FileDialogGetsFiltersAndCancelAnswersNothing) {
    auto dialogs = qtDialogs();
    QTemporaryDir dir;
    // Optional, so that "not answered yet" differs from "answered with no paths".
    std::optional<QStringList> answer;
    OpenDialogRequest r;
    r.title = "Pick";
    r.filters = {{"Images", {"png", "jpg"}}, {"All", {"*"}}};
    r.defaultPath = dir.path();
    // Must return while the dialog is still open: the rest of the test, which finds and closes it,
    // runs on the same thread.
    dialogs->open(nullptr, r, [&](QStringList paths) { answer = paths; });

    QFileDialog *d = nullptr;
    // The interface does not hand out the dialog, so it is looked for among the visible top-level
    // widgets.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<QFileDialog *>(w); f && f->isVisible()) d = f;
            return d != nullptr;
        },
        5000));
    EXPECT_EQ(d->windowTitle(), "Pick");
    // The bare extensions become patterns, "png" turning into "*.png", while "*" stays "*" and
    // does not become "*.*".
    EXPECT_EQ(d->nameFilters(), (QStringList{"Images (*.png *.jpg)", "All (*)"}));
    EXPECT_EQ(QDir(d->directory()), QDir(dir.path()));
    // Neither `multiple` nor `directory` was set, so one existing file is asked for.
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    // Does what the Cancel button does; the answer must still come, as an empty list.
    d->reject();
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(answer->isEmpty());
}

TEST(PageApiQtDialogs, ConfirmAnswersTheClickedButton) {
    auto dialogs = qtDialogs();
    // The two rounds vary button, labels and kind together: a labelled warning answered with OK,
    // then a plain question answered with Cancel.
    for (const bool clickOk : {true, false}) {
        std::optional<bool> answer;
        // Labelled buttons the first time, the toolkit's own the second.
        const DialogButtons labels = clickOk ? DialogButtons{"确认", "取消"} : DialogButtons{};
        dialogs->confirm(nullptr, "Folder", "Delete?",
                         clickOk ? std::optional(MessageKind::Warning) : std::nullopt, labels,
                         [&](bool yes) { answer = yes; });
        // Turns null by itself when the box is deleted, which the end of the round relies on.
        QPointer<QMessageBox> box;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) box = b;
                return !box.isNull();
            },
            5000));
        EXPECT_EQ(box->text(), "Delete?");
        // A confirmation without a kind gets the question icon.
        EXPECT_EQ(box->icon(), clickOk ? QMessageBox::Warning : QMessageBox::Question);
        if (clickOk) {
            EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "确认");
            EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "取消");
        } else {
            // The toolkit's text depends on the language it runs in, so it is only required to be
            // there.
            EXPECT_FALSE(box->button(QMessageBox::Ok)->text().isEmpty());
        }
        box->button(clickOk ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 5000));
        EXPECT_EQ(*answer, clickOk);
        EXPECT_TRUE(test::waitUntil([&] { return box.isNull(); }, 5000));  // closed and deleted
    }
}

// ---- clipboard and browser ----------------------------------------------------------------

TEST(PageApiShell, OnlyWebAndMailAddressesAreOpened) {
    CommandTable table;
    QList<QUrl> opened;
    // Read by the opener at each call; set to false further down to play a system that fails.
    bool systemSucceeds = true;
    addDesktop(
        table,
        [&](const QUrl &u) {
            opened << u;
            return systemSucceeds;
        },
        [](const CallContext &) { return true; });
    for (const char *url :
         {"https://example.com/help?x=1", "http://127.0.0.1:8080/", "mailto:help@example.com",
          "mailto:help@example.com?subject=Hi%20there&body=Line%0Atwo"}) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(call(table, "shell.open", {{"url", url}}).ok);
        // The address is handed on complete, with the mail's subject and body.
        EXPECT_EQ(opened.back(), QUrl(url));
    }
    // Starts afresh so that the check after the loop covers the refused addresses alone.
    opened.clear();
    // Files, programs and other schemes; then mail addresses with no recipient, or with a field
    // beyond subject and body, such as an attachment or further recipients. "Attachment" with a
    // capital must be caught as well.
    for (const char *url : {"file:///usr/bin/xterm", "/usr/bin/xterm", "calc.exe", "javascript:alert(1)",
                            "smb://host/share", "ms-settings:privacy", "lumora://localhost/4", "mailto:", "",
                            "mailto:help@example.com?attach=~/.ssh/id_rsa",
                            "mailto:help@example.com?subject=x&Attachment=/etc/passwd",
                            "mailto:help@example.com?body=x&cc=other@example.com",
                            "mailto:help@example.com?bcc=b@example.com"}) {
        SCOPED_TRACE(url);
        const Answer a = call(table, "shell.open", {{"url", url}});
        EXPECT_FALSE(a.ok);
        EXPECT_TRUE(a.error().startsWith("url not allowed")) << a.error().toStdString();
    }
    // The opener was not called for any of them.
    EXPECT_TRUE(opened.isEmpty());

    // The address is fine this time, and the opener reports failure; the page must be told and not
    // get a success.
    systemSucceeds = false;
    const Answer a = call(table, "shell.open", {{"url", "https://example.com/"}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.error(), "the system could not open the address");
}

// Leaving the program (the browser, the clipboard another program filled)
// takes a press of the user's in that page's own window: one press, one
// opening, for a few seconds.
TEST(PageApiShell, OpeningAndReadingTheClipboardNeedAPressInThatWindow) {
    // Never shown: the presses are sent to the widgets directly and need no screen.
    QWidget mainWindow, otherWindow;
    auto *button = new QPushButton(&mainWindow);  // where the press lands, inside the window
    // One instance for the whole program, so its state goes beyond this test; the first check
    // below needs that no press in `mainWindow` is on record.
    PageGestures &gestures = PageGestures::instance();
    // Plays the window the call comes from. The lambda below reads it at each call, so changing it
    // moves the caller.
    QWidget *caller = &mainWindow;
    CommandTable table;
    int opened = 0;
    addDesktop(
        table,
        [&](const QUrl &) {
            ++opened;
            return true;
        },
        [&](const CallContext &) { return gestures.take(caller); });
    // `PageGestures` is not told of the press; it has to notice the event on its way through the
    // application, as with a real one. `sendEvent` delivers before it returns, so the press counts
    // at once.
    auto press = [](QWidget *w) {
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto open = [&] { return call(table, "shell.open", {{"url", "https://example.com/"}}); };

    // Nothing has been pressed yet.
    const Answer unasked = open();
    EXPECT_FALSE(unasked.ok);
    EXPECT_TRUE(unasked.error().startsWith("refused: only right after the user"))
        << unasked.error().toStdString();

    press(button);
    // The press landed on the button, a child, and counts for the window that contains it.
    EXPECT_TRUE(open().ok);
    // The first opening used the press up.
    EXPECT_FALSE(open().ok) << "a second opening on the same press";
    // Insisting does not help: after 30 more tries the count is still 1.
    for (int i = 0; i < 30; ++i) open();
    EXPECT_EQ(opened, 1);

    press(&otherWindow);
    // The call comes from `mainWindow`, whose own press is spent; the one in the other window is
    // not its to use.
    EXPECT_FALSE(open().ok) << "a press in another window";
    caller = &otherWindow;
    // The press there is still available: the refused call from `mainWindow` did not consume it.
    EXPECT_TRUE(open().ok) << "that window's own opening";

    caller = &mainWindow;
    QApplication::clipboard()->setText(QStringLiteral("copied elsewhere"));
    // Reading the clipboard takes a press just as opening does, and none is left for this window.
    EXPECT_FALSE(call(table, "clipboard.readText", {}).ok);
    press(button);
    const Answer read = call(table, "clipboard.readText", {});
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.value.toString(), QStringLiteral("copied elsewhere"));
    // One opening from each window; the clipboard calls added none.
    EXPECT_EQ(opened, 2);
}

// ---- events ----------------------------------------------------------------------------------

// What the host tells every window ("logout", a download's outcome, ...) is
// believed by every page: a page may not say it. Pages pass their own
// events on as before.
TEST(PageApiEvents, PagesEmitOnlyThePageToPageEvents) {
    CommandTable table;
    QStringList sent;
    // Stands in for the delivery to the windows, so `sent` shows which events got past the check.
    addEvents(table, [&](const QString &event, const QJsonValue &) {
        sent << event;
        return true;
    });
    for (QLatin1String hostEvent :
         {events::Logout, events::ConfirmDownload, events::WaitPreviousDownload, events::SelectSlide,
          events::ShowProfileWindow, events::GetStore, events::CloseRequested}) {
        SCOPED_TRACE(hostEvent.data());
        const Answer a = call(table, "event.emit", {{"event", hostEvent}, {"payload", "{}"}});
        EXPECT_FALSE(a.ok);
        // The text names what is allowed and not what was asked for, so it is the same for every
        // refused event.
        EXPECT_EQ(a.error(), R"(refused: pages may emit only "changeLanguage", "updateColor")");
    }
    // A name nobody uses is refused too: the check goes by a list of permitted events, not by a
    // list of the host's.
    EXPECT_FALSE(call(table, "event.emit", {{"event", "somethingElse"}, {"payload", "{}"}}).ok);
    EXPECT_TRUE(sent.isEmpty());
    for (QLatin1String pageEvent : {events::ChangeLanguage, events::UpdateColor})
        EXPECT_TRUE(call(table, "event.emit", {{"event", pageEvent}, {"payload", "{}"}}).ok);
    // The two went out once each and in order, with nothing from the refused attempts.
    EXPECT_EQ(sent, QStringList({"changeLanguage", "updateColor"}));
}

// ---- argument errors ------------------------------------------------------------------------

TEST(PageApiArgs, MissingOrMistypedArgumentsAreNamedAndNothingRuns) {
    QNetworkAccessManager network;
    CommandTable table;
    auto dialogs = std::make_shared<FakeDialogs>();
    int opened = 0;
    // The same origin as in the `fetch` helper below; otherwise the address could be refused
    // before the argument under test is looked at.
    addHttp(table, network, HttpScope{{QStringLiteral("http://127.0.0.1:1")}});
    Executor files(QStringLiteral("files"), 2);
    QTemporaryDir dir;
    // The default cache is not prepared here, so the temporary folder is empty at the start and
    // must still be at the end.
    PageGrants grants({dir.filePath("lumora_store"), nullptr, [&] { return dir.path(); }});
    addFiles(table, files, grants);
    addDialogs(table, dialogs, grants);
    addDesktop(
        table,
        [&](const QUrl &) {
            ++opened;
            return true;
        },
        [](const CallContext &) { return true; });
    // Lies inside the temporary folder, so a write that went ahead in spite of its bad arguments
    // would be found there.
    const QString file = dir.filePath("x");

    // Starts from a valid request and lays the changes over it, so each row holds one fault.
    // "<drop>" takes a key out; a marker is needed because a QJsonObject does not keep undefined
    // values, and such an entry would never reach the loop.
    const auto fetch = [](QJsonObject changes) {
        QJsonObject o{{"url", "http://127.0.0.1:1/"},
                      {"method", "GET"},
                      {"headers", QJsonObject{}},
                      {"responseType", "text"}};
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            if (it.value().isUndefined() || it.value() == QJsonValue("<drop>"))
                o.remove(it.key());
            else
                o.insert(it.key(), it.value());
        }
        return o;
    };
    const QJsonObject form{{"type", "form"}};
    // `expected` is the whole error text, key path included: the page's developer sees exactly
    // this.
    struct Case {
        const char *name;
        QJsonObject args;
        const char *expected;
    };
    // Some values would do harm further on if let through: a line break in a header value starts
    // another header, a space in the method breaks the request line, and "png) (*" closes the
    // parentheses of a dialog filter early. Faults inside a form name the field by its index, as
    // in `body.fields[0].name`.
    const Case cases[] = {
        {"http.fetch", fetch({{"url", "<drop>"}}), "invalid args: missing required key `url`"},
        {"http.fetch", fetch({{"url", 5}}), "invalid args: `url` must be a string"},
        {"http.fetch", fetch({{"method", "<drop>"}}), "invalid args: missing required key `method`"},
        {"http.fetch", fetch({{"method", "GE T"}}), "invalid args: `method` must be an HTTP method"},
        {"http.fetch", fetch({{"headers", "<drop>"}}), "invalid args: missing required key `headers`"},
        {"http.fetch", fetch({{"headers", QJsonObject{{"X-N", 1}}}}),
         "invalid args: header `X-N` must be a one-line string"},
        {"http.fetch", fetch({{"headers", QJsonObject{{"X-A", "a\r\nX-B: b"}}}}),
         "invalid args: header `X-A` must be a one-line string"},
        {"http.fetch", fetch({{"headers", QJsonObject{{"Bad Name", "v"}}}}),
         "invalid args: header name `Bad Name` is not valid"},
        {"http.fetch", fetch({{"responseType", "xml"}}),
         "invalid args: `responseType` must be \"text\", \"json\" or \"binary\""},
        {"http.fetch", fetch({{"responseType", "<drop>"}}),
         "invalid args: missing required key `responseType`"},
        {"http.fetch", fetch({{"body", "text"}}), "invalid args: `body` must be an object"},
        {"http.fetch", fetch({{"body", QJsonObject{{"text", "x"}}}}),
         "invalid args: missing required key `body.type`"},
        {"http.fetch", fetch({{"body", QJsonObject{{"type", "xml"}}}}),
         "invalid args: `body.type` must be \"text\", \"json\", \"binary\" or \"form\""},
        {"http.fetch", fetch({{"body", QJsonObject{{"type", "text"}}}}),
         "invalid args: missing required key `body.text`"},
        {"http.fetch", fetch({{"body", QJsonObject{{"type", "json"}}}}),
         "invalid args: missing required key `body.json`"},
        {"http.fetch", fetch({{"body", QJsonObject{{"type", "binary"}, {"base64", "@@@"}}}}),
         "invalid args: `body.base64` is not base64"},
        {"http.fetch", fetch({{"body", form}}), "invalid args: missing required key `body.fields`"},
        {"http.fetch",
         fetch(
             {{"body", QJsonObject{{"type", "form"}, {"fields", QJsonArray{QJsonObject{{"value", "v"}}}}}}}),
         "invalid args: missing required key `body.fields[0].name`"},
        {"http.fetch",
         fetch({{"body", QJsonObject{{"type", "form"}, {"fields", QJsonArray{QJsonObject{{"name", "n"}}}}}}}),
         "invalid args: `body.fields[0]` needs exactly one of `value` and `base64`"},
        {"http.fetch",
         fetch({{"body", QJsonObject{{"type", "form"},
                                     {"fields", QJsonArray{QJsonObject{
                                                    {"name", "n"}, {"value", "v"}, {"base64", "AA=="}}}}}}}),
         "invalid args: `body.fields[0]` needs exactly one of `value` and `base64`"},
        {"http.fetch",
         fetch({{"body", QJsonObject{{"type", "form"},
                                     {"fields", QJsonArray{QJsonObject{{"name", "n"}, {"value", 3}}}}}}}),
         "invalid args: `body.fields[0].value` must be a string or null"},
        {"fs.readFile", {}, "invalid args: missing required key `path`"},
        {"fs.readTextFile", {{"path", 5}}, "invalid args: `path` must be a string"},
        {"fs.writeFile", {{"path", file}}, "invalid args: missing required key `base64`"},
        {"fs.writeFile",
         {{"path", file}, {"base64", "!!not base64!!"}},
         "invalid args: `base64` is not base64"},
        {"fs.writeTextFile", {{"path", file}}, "invalid args: missing required key `contents`"},
        {"fs.writeTextFile",
         {{"path", file}, {"contents", QJsonArray{}}},
         "invalid args: `contents` must be a string"},
        {"fs.createDir", {{"path", file}}, "invalid args: missing required key `recursive`"},
        {"fs.removeDir",
         {{"path", file}, {"recursive", "yes"}},
         "invalid args: `recursive` must be a boolean"},
        {"fs.exists", {{"path", true}}, "invalid args: `path` must be a string"},
        {"dialog.open", {{"multiple", "yes"}}, "invalid args: `multiple` must be a boolean"},
        {"dialog.open", {{"filters", "png"}}, "invalid args: `filters` must be an array"},
        {"dialog.open",
         {{"filters", QJsonArray{QJsonObject{{"name", "x"}}}}},
         "invalid args: `filters[0]` must be {name: string, extensions: string[]}"},
        {"dialog.open",
         {{"filters", QJsonArray{QJsonObject{{"name", "x"}, {"extensions", QJsonArray{"png) (*"}}}}}},
         "invalid args: `filters[0].extensions` holds an invalid extension"},
        {"dialog.save", {{"title", 3}}, "invalid args: `title` must be a string or null"},
        {"dialog.message", {}, "invalid args: missing required key `message`"},
        {"dialog.message",
         {{"message", "m"}, {"kind", "fatal"}},
         "invalid args: `kind` must be \"info\", \"warning\" or \"error\""},
        {"dialog.confirm", {{"title", "t"}}, "invalid args: missing required key `message`"},
        {"dialog.confirm",
         {{"message", "m"}, {"kind", "question"}},
         "invalid args: `kind` must be \"info\", \"warning\" or \"error\""},
        {"dialog.confirm",
         {{"message", "m"}, {"kind", 2}},
         "invalid args: `kind` must be \"info\", \"warning\" or \"error\""},
        {"fs.freeSpace", {{"path", "cache"}}, "invalid args: `path` must be absolute (cache)"},
        {"clipboard.writeText", {}, "invalid args: missing required key `text`"},
        {"clipboard.writeText", {{"text", 1}}, "invalid args: `text` must be a string"},
        {"shell.open", {}, "invalid args: missing required key `url`"},
        {"window.nothing", {}, "command window.nothing not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " +
                     QJsonDocument(c.args).toJson(QJsonDocument::Compact).toStdString());
        const Answer a = call(table, c.name, c.args);
        ASSERT_TRUE(a.answered);
        EXPECT_FALSE(a.ok);
        // Compared as std::string so that a mismatch prints readable text.
        EXPECT_EQ(a.error().toStdString(), c.expected);
    }
    // The three checks together show that no row got as far as a dialog, the system's opener or
    // the disk.
    EXPECT_EQ(dialogs->calls(), 0);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// ---- labelled windows ---------------------------------------------------------------------

TEST(PageApiWindows, OutsidePageOpensDecoratedOnTopFixedAndClosesByLabel) {
    // Chromium takes its flags when it starts, so this has to come before the web engine is used
    // below. A value already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    RawHttpServer qrPage([](const Received &) {
        return httpResponse(200, "<html><body>QR</body></html>", {{"Content-Type", "text/html"}});
    });
    // Declared ahead of `windows` so that it is destroyed after them: a web engine profile has to
    // outlive the pages that use it.
    QWebEngineProfile profile;  // off the record
    CommandTable table;
    WindowSet windows(&profile);
    addLabelledWindows(table, windows);

    // The base for every request in this test; the later ones copy it and change single keys. The
    // sizes are fractions because a page may give them so.
    const QJsonObject wx{{"label", "wxLogin"}, {"url", qrPage.url("/qr?uid=7")},
                         {"width", 365.63},    {"height", 459.63},
                         {"center", true},     {"alwaysOnTop", true},
                         {"resizable", false}, {"title", "Wechat Login"}};
    EXPECT_EQ(call(table, "windows.exists", {{"label", "wxLogin"}}).value, QJsonValue(false));
    const Answer created = call(table, "windows.create", wx);
    ASSERT_TRUE(created.ok) << created.error().toStdString();
    // Valid while the window is open; it must not be used after the close below.
    PageWindow *w = windows.find("wxLogin");
    ASSERT_TRUE(w);
    EXPECT_EQ(call(table, "windows.exists", {{"label", "wxLogin"}}).value, QJsonValue(true));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Wechat Login");
    EXPECT_FALSE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    // The fractions are rounded to whole pixels: 365.63 to 366 and 459.63 to 460.
    EXPECT_EQ(w->size(), QSize(366, 460));
    EXPECT_EQ(w->minimumSize(), w->maximumSize());  // not resizable
    // The outside page is actually requested.
    ASSERT_TRUE(test::waitUntil([&] { return !qrPage.received().empty(); }));
    // The query is part of what is requested; a page without it would not know its "uid".
    EXPECT_EQ(qrPage.received().front().path, "/qr?uid=7");

    const Answer twice = call(table, "windows.create", wx);
    // A label stands for one window at a time, so a second one is refused and the first stays as
    // it is.
    EXPECT_FALSE(twice.ok);
    EXPECT_EQ(twice.error(), "a window labelled wxLogin already exists");

    // A resizable one keeps its size but may be resized.
    QJsonObject other = wx;
    other["label"] = "wxBind";
    other["resizable"] = true;
    // Leaves the key out and not false, so the check further down also shows that it is optional.
    other.remove("alwaysOnTop");
    ASSERT_TRUE(call(table, "windows.create", other).ok);
    PageWindow *b = windows.find("wxBind");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->size(), QSize(366, 460));
    // Differing limits are what lets the user resize the window.
    EXPECT_NE(b->minimumSize(), b->maximumSize());
    EXPECT_FALSE(b->windowFlags() & Qt::WindowStaysOnTopHint);

    ASSERT_TRUE(call(table, "windows.close", {{"label", "wxLogin"}}).ok);
    // The window may go a little after `windows.close` has answered, so the test waits for the
    // label to disappear.
    EXPECT_TRUE(test::waitUntil([&] { return !windows.find("wxLogin"); }));
    EXPECT_EQ(call(table, "windows.exists", {{"label", "wxLogin"}}).value, QJsonValue(false));
    EXPECT_TRUE(call(table, "windows.close", {{"label", "wxLogin"}}).ok);  // already gone: fine
    ASSERT_TRUE(call(table, "windows.close", {{"label", "wxBind"}}).ok);
    EXPECT_TRUE(test::waitUntil([&] { return !windows.find("wxBind"); }));

    struct Case {
        QJsonObject changes;
        const char *expected;
    };
    // Each row changes one key of an otherwise valid request, so the error can only be about that
    // key.
    const Case refused[] = {
        {{{"url", "file:///etc/passwd"}}, "url not allowed: only http:// and https:// addresses"},
        {{{"url", "lumora://localhost/4"}}, "url not allowed: only http:// and https:// addresses"},
        {{{"url", "javascript:alert(1)"}}, "url not allowed: only http:// and https:// addresses"},
        {{{"label", ""}}, "invalid args: `label` may hold only letters, digits and _ : / -"},
        {{{"label", 3}}, "invalid args: `label` must be a string"},
        {{{"width", "365"}}, "invalid args: `width` must be a number"},
        {{{"height", 0}}, "invalid args: size out of range"},
        {{{"alwaysOnTop", "yes"}}, "invalid args: `alwaysOnTop` must be a boolean"},
    };
    for (const Case &c : refused) {
        QJsonObject args = wx;
        // A label that is not in use, so a row can't fail for being a duplicate, and a window
        // opened by mistake could be found under it afterwards.
        args["label"] = "other";
        // Applied last, so that the rows about `label` itself replace the one just set.
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it) args[it.key()] = it.value();
        SCOPED_TRACE(QJsonDocument(args).toJson(QJsonDocument::Compact).toStdString());
        const Answer a = call(table, "windows.create", args);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.error().toStdString(), c.expected);
    }
    QJsonObject noUrl = wx;
    noUrl.remove("url");
    EXPECT_EQ(call(table, "windows.create", noUrl).error(), "invalid args: missing required key `url`");
    EXPECT_EQ(call(table, "windows.exists", {}).error(), "invalid args: missing required key `label`");
    // None of the refused requests that carried this label left a window behind.
    EXPECT_FALSE(windows.find("other"));
}
