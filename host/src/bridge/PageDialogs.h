#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace lumora {

class CommandTable;
class PageGrants;

struct FileFilter {
    QString name;
    QStringList extensions;  // without the dot; "*" for any
};

struct OpenDialogRequest {
    QString title;
    QList<FileFilter> filters;
    bool multiple = false;
    bool directory = false;
    QString defaultPath;
};

struct SaveDialogRequest {
    QString title;
    QList<FileFilter> filters;
    QString defaultPath;  // a folder, a full path or just a file name
};

enum class MessageKind { Info, Warning, Error };

// Texts of a message box's buttons, in the page's language (the page has the
// string tables); an empty text keeps the toolkit's own.
struct DialogButtons {
    QString ok;
    QString cancel;
};

// The dialogs pages can ask for. Every call returns at once and calls `done`
// exactly once, on the UI thread, when the user has answered. The Qt
// implementation shows real dialogs; tests put in their own.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen paths; empty when cancelled.
    virtual void open(QWidget *parent, const OpenDialogRequest &request,
                      std::function<void(QStringList)> done) = 0;
    // The chosen path; empty when cancelled.
    virtual void save(QWidget *parent, const SaveDialogRequest &request,
                      std::function<void(QString)> done) = 0;
    virtual void message(QWidget *parent, const QString &title, const QString &text, MessageKind kind,
                         const DialogButtons &buttons, std::function<void()> done) = 0;
    // True when the user accepted. `kind` picks the icon; without it the box
    // shows a question mark.
    virtual void confirm(QWidget *parent, const QString &title, const QString &text,
                         std::optional<MessageKind> kind, const DialogButtons &buttons,
                         std::function<void(bool)> done) = 0;
};

// QFileDialog / QMessageBox, window-modal over the calling window.
std::shared_ptr<Dialogs> qtDialogs();

// `dialog.open`, `dialog.save`, `dialog.message`, `dialog.confirm`. The
// paths a file dialog answers are granted to the page in `grants`.
void addDialogs(CommandTable &table, std::shared_ptr<Dialogs> dialogs, PageGrants &grants);

}  // namespace lumora
