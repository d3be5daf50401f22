#pragma once

#include "core/Result.h"

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

namespace lumora {

// One running program per data folder. The first start holds a lock file in
// the folder and listens on a local socket named after the folder; a second
// start finds the lock held, asks the first over the socket to show its main
// window, and ends. A lock left by a program that was killed (its process is
// gone) is taken over.
//
// The socket is the user's alone: it lies in the user's runtime folder
// (XDG_RUNTIME_DIR, when it is the user's and closed to others) or else in
// the data folder itself, never at a name another user of the machine could
// take first, and only its owner may connect.
class SingleInstance : public QObject {
public:
    enum class Outcome {
        First,      // this process holds the lock; listen() next
        Signalled,  // another process holds it and was asked to show its window
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks its holder to show its main window (waiting
    // at most `waitMs` for the answer). Errors: "no-lock" when no lock file
    // can be made in the folder at all, "no-answer" when the holder did not
    // answer.
    Result<Outcome> claim(int waitMs = 3000);

    // Called on the UI thread whenever a later start asks for the main window.
    void listen(std::function<void()> showMain);

    // The full path of the socket used for `folder`.
    static QString socketName(const QString &folder);

private:
    QString folder_;
    QLockFile lock_;
    QLocalServer *server_ = nullptr;
};

}  // namespace lumora
