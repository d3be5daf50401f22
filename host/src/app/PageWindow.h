#pragma once

#include <QString>
#include <QWebEngineView>

class QWebChannel;
class QWebEngineProfile;

namespace lumora {

class CommandTable;
class HostObject;

// One labelled, undecorated window showing a page of the front end. The page
// reaches the host through `HostObject` on its web channel.
class PageWindow : public QWebEngineView {
    Q_OBJECT
public:
    PageWindow(const QString &label, const QUrl &url, QWebEngineProfile *profile,
               const CommandTable &commands, const QString &configJson, QWidget *parent = nullptr);

    QString label() const { return label_; }
    HostObject *host() const { return host_; }

    // While set, a close request is handed to the page ("window.closeRequested")
    // instead of closing the window.
    void setInterceptClose(bool on) { interceptClose_ = on; }
    bool interceptsClose() const { return interceptClose_; }

    // Logical size; the window stays non-resizable.
    void setLogicalSize(double width, double height);
    void centerOnScreen();
    bool startDragging();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString label_;
    QWebChannel *channel_;
    HostObject *host_;
    bool interceptClose_ = false;
};

// The page-side bridge bootstrap injected into every document.
void installBridgeScripts(QWebEngineProfile *profile);

}  // namespace lumora
