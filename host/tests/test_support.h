#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace lumora::test {

// A fresh temporary directory made the working directory for the test's life.
class ScopedWorkDir {
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString path() const { return dir_.path(); }
    QString file(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A loopback port nobody listens on right now.
int freePort();

// Spins the Qt event loop until `done` holds or `ms` milliseconds pass.
bool waitUntil(const std::function<bool()> &done, int ms = 10000);

// Blocking GET on loopback; empty on failure.
QByteArray httpGet(const QString &url, int timeoutMs = 3000);

QByteArray readFile(const QString &path);

}  // namespace lumora::test
