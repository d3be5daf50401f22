#pragma once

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
class SingleInstance : public QObject {
public:
    enum class Outcome {
        First,      // this process holds the lock; listen() next
        Signalled,  // another process holds it and was asked to show its window
        Failed,     // the lock is held but the holder did not answer, or no lock could be made
    };

    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or asks its holder to show its main window (waiting
    // at most `waitMs` for the answer).
    Outcome claim(int waitMs = 3000);

    // Called on the UI thread whenever a later start asks for the main window.
    void listen(std::function<void()> showMain);

    // The socket name used for `folder`.
    static QString socketName(const QString &folder);

private:
    QString folder_;
    QLockFile lock_;
    QLocalServer *server_ = nullptr;
};

}  // namespace lumora
