// The floor for the start-up benchmark: the least a program with our window
// set can do. Two hidden frameless web views on a named profile set up as the
// host's is, each loading a trivial page with a small form (a heading, two
// fields and a button, styled by one style sheet; in Chinese, as the host's
// start pages are by default, so both sides lay out text of the same script).
// The page opens one WebSocket to the add-in port and greets with "21"; then
// it draws the form and sends "drawn" on the same connection, the way the
// host's start pages do when the benchmark asks (ui/src/startMark.ts): style
// and layout worked out, then a task of its own. Greeting first, as the
// host's entry script greets before its front end loads. Nothing else: no
// store, no bridge, no front end. `lumora_startup_bench` runs it beside the
// host and compares.
//
// With LUMORA_FLOOR_SHOWN=1 it is also the floor of a tool opened with its
// window in front (e2e/bench/shown.bench.ts): the program connects to the
// add-in as the host does (greeting "23") and shows the first or second view
// on "00" / "01" and hides both on "1"; each page, on a route message for its
// window ("1..." first, "4..." second), replaces its form by a new one with a
// button #floor-control, as a page switch draws a new page. Its pages then
// come from a "lumora://localhost" scheme handler, as the host's do: the
// add-in takes page connections from that origin only.
//
// usage: LUMORA_ADDIN_PORT=<port> [LUMORA_FLOOR_SHOWN=1] lumora_floor

#include <QApplication>
#include <QBuffer>
#include <QProcessEnvironment>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <QWebSocket>

#include <memory>
#include <vector>

namespace {

// Answers every request with the one page.
class PageScheme : public QWebEngineUrlSchemeHandler {
public:
    explicit PageScheme(QByteArray html) : html_(std::move(html)) {}
    void requestStarted(QWebEngineUrlRequestJob *job) override {
        auto *body = new QBuffer(job);
        body->setData(html_);
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), body);
    }

private:
    QByteArray html_;
};

}  // namespace

int main(int argc, char *argv[]) {
    const bool shown = QProcessEnvironment::systemEnvironment().value(QStringLiteral("LUMORA_FLOOR_SHOWN")) ==
                       QStringLiteral("1");
    if (shown) {
        QWebEngineUrlScheme scheme("lumora");
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                        QWebEngineUrlScheme::CorsEnabled);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LUMORA-floor"));

    const QString port = QProcessEnvironment::systemEnvironment().value(QStringLiteral("LUMORA_ADDIN_PORT"),
                                                                        QStringLiteral("10123"));
    const QString html =
        QStringLiteral(
            "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
            "body { margin: 0; font: 14px sans-serif; background: #fff; }"
            "form { display: flex; flex-direction: column; gap: 12px; padding: 24px 32px; }"
            "h1 { font-size: 22px; font-weight: 500; margin: 0 0 8px; }"
            "input { height: 40px; padding: 0 12px; border: 1px solid #ccc; border-radius: 4px; }"
            "button { height: 40px; border: 0; border-radius: 4px; background: #1976d2; color: #fff; }"
            "</style></head><body>"
            "<form><h1>\u6b22\u8fce\u4f7f\u7528</h1><input placeholder=\"\u624b\u673a\u53f7\">"
            "<input placeholder=\"\u9a8c\u8bc1\u7801\"><button "
            "type=\"button\">\u767b\u5f55</button></form><script>"
            "const ws = new WebSocket('ws://127.0.0.1:%1');"
            "ws.onopen = () => {"
            "  ws.send('21');"
            "  void document.documentElement.getBoundingClientRect();"
            "  setTimeout(() => ws.send('drawn'), 0);"
            "};"
            "const prefix = new URLSearchParams(location.search).get('w');"
            "ws.onmessage = (e) => {"
            "  if (!prefix || typeof e.data !== 'string' || !e.data.startsWith(prefix)) return;"
            "  const form = document.createElement('form');"
            "  form.innerHTML = '<h1>' + e.data.slice(1) + '</h1><input><button id=\"floor-control\" "
            "type=\"button\">\u767b\u5f55</button>';"
            "  document.querySelector('form').replaceWith(form);"
            "};"
            "</script></body></html>")
            .arg(port);

    PageScheme pages(html.toUtf8());  // outlives the profile that uses it
    QWebEngineProfile profile(QStringLiteral("lumora-floor"));
    if (shown) profile.installUrlSchemeHandler("lumora", &pages);
    std::vector<std::unique_ptr<QWebEngineView>> views;
    for (int i = 0; i < 2; ++i) {
        auto view = std::make_unique<QWebEngineView>();
        view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        auto *page = new QWebEnginePage(&profile, view.get());
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view->setPage(page);
        view->setFixedSize(800, 600);
        if (shown)
            view->load(QUrl(QStringLiteral("lumora://localhost/?w=%1").arg(i == 0 ? 1 : 4)));
        else
            view->setHtml(html, QUrl(QStringLiteral("http://localhost/")));
        views.push_back(std::move(view));
    }
    QWebSocket link;
    if (shown) {
        QObject::connect(&link, &QWebSocket::connected, &link,
                         [&link] { link.sendTextMessage(QStringLiteral("23")); });
        QObject::connect(&link, &QWebSocket::textMessageReceived, &link, [&views](const QString &text) {
            if (text == QStringLiteral("00") || text == QStringLiteral("01")) {
                QWebEngineView *view = views[text == QStringLiteral("00") ? 0 : 1].get();
                view->show();
                view->raise();
            } else if (text == QStringLiteral("1")) {
                for (auto &v : views) v->hide();
            }
        });
        link.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    const int rc = app.exec();
    views.clear();  // pages go before their profile
    return rc;
}
