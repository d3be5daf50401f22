/*
 * Turns the pages' dialog commands into dialogs that do not block, and the user's answers into
 * replies. A handler checks all its arguments first, then passes a request and a callback to
 * Dialogs and returns; the dialog's finished signal later runs the callback, which replies. For
 * file dialogs the callback records the chosen paths in PageGrants before it replies, so a page
 * can use a path as soon as it learns it. The grants are held by reference and must outlive the
 * registered handlers and the open dialogs.
 */
#include "bridge/PageDialogs.h"

#include "app/PageWindow.h"
#include "bridge/CommandTable.h"
#include "bridge/PageGrants.h"
#include "contract/Contract.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

namespace lumora {

namespace {

// "Images (*.png *.jpg)" for each filter.
QStringList nameFilters(const QList<FileFilter> &filters) {
    QStringList out;
    for (const FileFilter &f : filters) {
        // A filter named Images with "png" and "*" becomes "Images (*.png *)": the lone star gets
        // no prefix.
        QStringList patterns;
        for (const QString &ext : f.extensions)
            patterns << (ext == QLatin1String("*") ? ext : QStringLiteral("*.") + ext);
        out << QStringLiteral("%1 (%2)").arg(f.name, patterns.join(QLatin1Char(' ')));
    }
    return out;
}

// Points the dialog at a default: a folder, a full path, or only a file name
// (then in the user's documents folder).
void applyDefaultPath(QFileDialog *d, const QString &defaultPath) {
    if (defaultPath.isEmpty()) return;
    const QFileInfo info(QDir::fromNativeSeparators(defaultPath));
    // Only a folder that exists is opened as such. Any other absolute path counts as a file path,
    // so "/data/new" opens "/data" with "new" filled in when no such folder is there.
    if (info.isAbsolute() && info.isDir()) {
        d->setDirectory(info.absoluteFilePath());
        return;
    }
    // "/data/out.txt" gives the folder "/data", while a bare "out.txt" gives the documents folder.
    // Of a relative path such as "sub/out.txt" only the last part is kept, since fileName() drops
    // the rest.
    d->setDirectory(info.isAbsolute() ? info.absolutePath()
                                      : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    d->selectFile(info.fileName());
}

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::Error: return QMessageBox::Critical;
    case MessageKind::Warning: return QMessageBox::Warning;
    // Info leaves the switch for the return below, which also gives the function a value on every
    // path.
    case MessageKind::Info: break;
    }
    return QMessageBox::Information;
}

Error invalid(const QString &text) { return fail(QStringLiteral("invalid_args"), text); }

// The optional `kind` argument: "info", "warning" or "error"; absent or null
// is none.
Result<std::optional<MessageKind>> readKind(const QJsonObject &o) {
    // The result has three outcomes: an error, a success holding a kind, and a success holding
    // nothing. Callers need the last one to pick their own default.
    const QJsonValue v = o.value(QStringLiteral("kind"));
    if (v.isUndefined() || v.isNull()) return std::optional<MessageKind>();
    // A value that is not a string reads as empty text here and so ends in the error below. The
    // comparison is case-sensitive: "Error" is refused.
    const QString text = v.toString();
    if (text == QLatin1String("info")) return std::optional(MessageKind::Info);
    if (text == QLatin1String("warning")) return std::optional(MessageKind::Warning);
    if (text == QLatin1String("error")) return std::optional(MessageKind::Error);
    return invalid(QStringLiteral("invalid args: `kind` must be \"info\", \"warning\" or \"error\""));
}

void labelButtons(QMessageBox *box, const DialogButtons &buttons) {
    // button() gives null for a button the box does not have. A message box has only OK, so a
    // cancel text has no effect there.
    if (QAbstractButton *ok = box->button(QMessageBox::Ok); ok && !buttons.ok.isEmpty())
        ok->setText(buttons.ok);
    if (QAbstractButton *cancel = box->button(QMessageBox::Cancel); cancel && !buttons.cancel.isEmpty())
        cancel->setText(buttons.cancel);
}

class QtDialogs final : public Dialogs {
public:
    void open(QWidget *parent, const OpenDialogRequest &r, std::function<void(QStringList)> done) override {
        auto *d = new QFileDialog(parent, r.title);
        // The dialog deletes itself once closed, so no owner has to keep the pointer.
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setAcceptMode(QFileDialog::AcceptOpen);
        // A folder dialog ignores `multiple` and the filters: the user picks one folder.
        if (r.directory) {
            d->setFileMode(QFileDialog::Directory);
            d->setOption(QFileDialog::ShowDirsOnly);
        } else {
            d->setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            if (!r.filters.isEmpty()) d->setNameFilters(nameFilters(r.filters));
        }
        applyDefaultPath(d, r.defaultPath);
        // selectedFiles() can name a file even after a cancel, so the dialog's result decides. An
        // empty list is how the caller recognises a cancel. With the dialog as context object, the
        // connection ends together with it and the captured pointer is not used afterwards.
        QObject::connect(d, &QDialog::finished, d, [d, done = std::move(done)](int result) {
            done(result == QDialog::Accepted ? d->selectedFiles() : QStringList());
        });
        // open() shows the dialog and returns to the event loop, where exec() would hold the
        // calling handler until the user answers.
        d->open();
    }

    void save(QWidget *parent, const SaveDialogRequest &r, std::function<void(QString)> done) override {
        auto *d = new QFileDialog(parent, r.title);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setAcceptMode(QFileDialog::AcceptSave);
        d->setFileMode(QFileDialog::AnyFile);
        if (!r.filters.isEmpty()) {
            d->setNameFilters(nameFilters(r.filters));
            // The suffix completes a name typed without one: with a first filter of "txt" and
            // "md", "notes" becomes "notes.txt". It is set once, from the first filter, and "*" is
            // left out because it is no real extension.
            const QStringList &first = r.filters.first().extensions;
            if (!first.isEmpty() && first.first() != QLatin1String("*")) d->setDefaultSuffix(first.first());
        }
        applyDefaultPath(d, r.defaultPath);
        QObject::connect(d, &QDialog::finished, d, [d, done = std::move(done)](int result) {
            // The list is checked for being empty before first(), which must not be called on an
            // empty list. Cancel and no selection both give an empty path.
            const QStringList files = d->selectedFiles();
            done(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
        });
        d->open();
    }

    void message(QWidget *parent, const QString &title, const QString &text, MessageKind kind,
                 const DialogButtons &buttons, std::function<void()> done) override {
        auto *box = new QMessageBox(iconOf(kind), title, text, QMessageBox::Ok, parent);
        labelButtons(box, buttons);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, box, [done = std::move(done)](int) { done(); });
        box->open();
    }

    void confirm(QWidget *parent, const QString &title, const QString &text, std::optional<MessageKind> kind,
                 const DialogButtons &buttons, std::function<void(bool)> done) override {
        auto *box = new QMessageBox(kind ? iconOf(*kind) : QMessageBox::Question, title, text,
                                    QMessageBox::Ok | QMessageBox::Cancel, parent);
        labelButtons(box, buttons);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::finished, box, [box, done = std::move(done)](int) {
            // The answer is yes only if OK was the button clicked, so dismissing the box in
            // another way counts as no.
            done(box->clickedButton() == box->button(QMessageBox::Ok));
        });
        box->open();
    }
};

QString defaultTitle() { return QCoreApplication::applicationName(); }

// What a message or a confirmation shows: its text, a title (the
// application's name when none is given), an optional kind and the texts of
// its buttons (`okLabel`, `cancelLabel`; the toolkit's own when absent).
struct MessageArgs {
    QString message;
    QString title;
    std::optional<MessageKind> kind;
    DialogButtons buttons;
};

Result<MessageArgs> readMessageArgs(const QJsonObject &o) {
    // Args is asked once, after all reads, whether any of them failed. Until that check the values
    // in `out` may be mere placeholders.
    Args a(o);
    MessageArgs out;
    out.message = a.text("message");
    out.title = a.optText("title").value_or(defaultTitle());
    out.buttons.ok = a.optText("okLabel").value_or(QString());
    out.buttons.cancel = a.optText("cancelLabel").value_or(QString());
    if (!a.ok()) return a.failure();
    // The kind is read apart from Args because it allows only three words. A missing or wrong
    // `message` is therefore reported before a wrong kind.
    auto kind = readKind(o);
    if (!kind) return kind.error();
    out.kind = *kind;
    return out;
}

// `filters`: absent, or [{name, extensions: [..]}] with plain extensions.
Result<QList<FileFilter>> readFilters(const QJsonObject &o) {
    QList<FileFilter> out;
    const QJsonValue v = o.value(QStringLiteral("filters"));
    // No filters is a success with an empty list, and the dialogs then set no name filters.
    if (v.isUndefined() || v.isNull()) return out;
    if (!v.isArray()) return invalid(QStringLiteral("invalid args: `filters` must be an array"));
    // An extension is either a lone star or one or more characters free of spaces, brackets,
    // semicolons, slashes and wildcards. Those characters have a meaning in the "Name (*.a *.b)"
    // text built by nameFilters and could change its patterns. "tar.gz" passes; "p*g" and "a b" do
    // not.
    static const QRegularExpression plain(QStringLiteral("^(\\*|[^\\s()\\[\\];/\\\\*?]+)$"));
    const QJsonArray list = v.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // toObject() turns an entry of another type into an empty object, so reading it does no
        // harm and the check below refuses it. One bad entry refuses the whole list, and the index
        // in the message counts from 0.
        Args f(list[i].toObject());
        const QString name = f.text("name");
        const QJsonArray exts = f.array("extensions");
        if (!list[i].isObject() || !f.ok())
            return invalid(
                QStringLiteral("invalid args: `filters[%1]` must be {name: string, extensions: string[]}")
                    .arg(i));
        FileFilter filter{name, {}};
        for (const QJsonValue &e : exts) {
            // "*.png", ".png" and "png" all end up as "png", because nameFilters puts the "*."
            // back. A bare "*." is left empty and fails the pattern, which needs at least one
            // character.
            QString ext = e.toString();
            if (ext.startsWith(QLatin1String("*.")))
                ext = ext.mid(2);
            else if (ext.startsWith(QLatin1Char('.')))
                ext = ext.mid(1);
            if (!e.isString() || !plain.match(ext).hasMatch())
                return invalid(
                    QStringLiteral("invalid args: `filters[%1].extensions` holds an invalid extension")
                        .arg(i));
            filter.extensions << ext;
        }
        out << filter;
    }
    return out;
}

// The result is null once the window is gone, and the dialog then opens without a parent.
QWidget *parentOf(const CallContext &ctx) { return ctx.window.data(); }

}  // namespace

std::shared_ptr<Dialogs> qtDialogs() { return std::make_shared<QtDialogs>(); }

void addDialogs(CommandTable &t, std::shared_ptr<Dialogs> dialogs, PageGrants &grants) {
    // Each handler holds its own share of `dialogs`, so the implementation lives as long as the
    // handlers do.
    t.add(commands::DialogOpen, [dialogs, &grants](const QJsonObject &o, const CallContext &ctx,
                                                   Reply reply) {
        Args a(o);
        OpenDialogRequest r;
        r.title = a.optText("title").value_or(QString());
        r.multiple = a.optBool("multiple").value_or(false);
        r.directory = a.optBool("directory").value_or(false);
        r.defaultPath = a.optText("defaultPath").value_or(QString());
        if (!a.ok()) return reply(a.failure());
        auto filters = readFilters(o);
        if (!filters) return reply(filters.error());
        r.filters = std::move(filters).value();
        // The callback runs after this handler has returned, when `r` no longer exists, so the
        // flags and the window label are copied for it.
        const bool multiple = r.multiple, directory = r.directory;
        const QString who = ctx.windowLabel;
        dialogs->open(parentOf(ctx), r, [reply, multiple, directory, who, &grants](const QStringList &paths) {
            if (paths.isEmpty()) return reply(done());
            // What the user chose is what the page may now use.
            for (const QString &p : multiple ? paths : paths.mid(0, 1)) {
                // A folder and a file are recorded through different grants. Without `multiple`
                // only the first path is granted, the same one that is answered below.
                if (directory)
                    grants.grantFolderChosen(p, who);
                else
                    grants.grantOpened(p, who);
            }
            // The shape of the answer follows the request, not the number of files: with
            // `multiple` one chosen file still comes back as an array of one, otherwise as a plain
            // string.
            if (multiple) return reply(QJsonValue(QJsonArray::fromStringList(paths)));
            reply(QJsonValue(paths.first()));
        });
    });

    t.add(commands::DialogSave,
          [dialogs, &grants](const QJsonObject &o, const CallContext &ctx, Reply reply) {
              Args a(o);
              SaveDialogRequest r;
              r.title = a.optText("title").value_or(QString());
              r.defaultPath = a.optText("defaultPath").value_or(QString());
              if (!a.ok()) return reply(a.failure());
              auto filters = readFilters(o);
              if (!filters) return reply(filters.error());
              r.filters = std::move(filters).value();
              dialogs->save(parentOf(ctx), r, [reply, &grants, who = ctx.windowLabel](const QString &path) {
                  // The path is granted before the reply, so a page that writes at once finds the
                  // grant in place. A cancel grants nothing and answers without a path.
                  if (!path.isEmpty()) grants.grantSaved(path, who);
                  reply(path.isEmpty() ? done() : CommandResult(QJsonValue(path)));
              });
          });

    t.add(commands::DialogMessage, [dialogs](const QJsonObject &o, const CallContext &ctx, Reply reply) {
        const auto read = readMessageArgs(o);
        if (!read) return reply(read.error());
        const MessageArgs &m = *read;
        // A message without a kind is shown as information. The reply waits until the box is
        // closed, so a page can use it to wait for the user.
        dialogs->message(parentOf(ctx), m.title, m.message, m.kind.value_or(MessageKind::Info), m.buttons,
                         [reply] { reply(done()); });
    });

    t.add(commands::DialogConfirm, [dialogs](const QJsonObject &o, const CallContext &ctx, Reply reply) {
        const auto read = readMessageArgs(o);
        if (!read) return reply(read.error());
        const MessageArgs &m = *read;
        // The kind is passed on even when absent, since the box then shows a question mark. A
        // refusal by the user is a normal answer of false, not an error.
        dialogs->confirm(parentOf(ctx), m.title, m.message, m.kind, m.buttons,
                         [reply](bool yes) { reply(QJsonValue(yes)); });
    });
}

}  // namespace lumora
