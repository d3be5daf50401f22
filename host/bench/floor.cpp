// The floor for the start-up benchmark: the least a program with our window
// set can do. Two hidden frameless web views on a named profile set up as the
// host's is, each loading a trivial page that opens one WebSocket to the
// add-in port and greets with "21". Nothing else: no store, no bridge, no
// front end. `lumora_startup` runs it beside the host and compares.
//
// usage: LUMORA_ADDIN_PORT=<port> lumora_floor

#include <QApplication>
#include <QProcessEnvironment>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>
#include <vector>

int main(int argc, char *argv[]) {
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LUMORA-floor"));

    const QString port = QProcessEnvironment::systemEnvironment().value(QStringLiteral("LUMORA_ADDIN_PORT"),
                                                                        QStringLiteral("10123"));
    const QString html = QStringLiteral(
                             "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>"
                             "const ws = new WebSocket('ws://127.0.0.1:%1');"
                             "ws.onopen = () => ws.send('21');"
                             "</script></body></html>")
                             .arg(port);

    QWebEngineProfile profile(QStringLiteral("lumora-floor"));
    std::vector<std::unique_ptr<QWebEngineView>> views;
    for (int i = 0; i < 2; ++i) {
        auto view = std::make_unique<QWebEngineView>();
        view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        view->setAttribute(Qt::WA_ShowWithoutActivating);
        auto *page = new QWebEnginePage(&profile, view.get());
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view->setPage(page);
        view->setFixedSize(800, 600);
        view->setHtml(html, QUrl(QStringLiteral("http://localhost/")));
        views.push_back(std::move(view));
    }
    const int rc = app.exec();
    views.clear();  // pages go before their profile
    return rc;
}
