/*
 * Decides whether the program runs in the user's data folder, works out that folder for the
 * platform, and prepares it. enterDataFolder changes the working directory of the whole process,
 * so relative paths used afterwards resolve inside the folder. A folder that cannot be made or
 * entered comes back as an "io" failure naming the path.
 */
#include "app/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstring>

namespace lumora {

bool startedForDataFolder(int argc, char **argv) {
    // Skips argv[0], the program's name; an argument must match whole, so "--data-folder=x" does
    // not count.
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], DataFolderSwitch) == 0) return true;
    return false;
}

QString dataFolder() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("LUMORA"));
#endif
}

QString localAppDataFolder() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#endif
}

Result<QString> preparePrivateFolder(const QString &dataFolder) {
    // Resolved to an absolute path first, so the answer stays right if the working directory
    // changes later.
    const QString folder = QDir(QDir(dataFolder).absolutePath()).filePath(QLatin1String(PrivateFolderName));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("io"), QStringLiteral("cannot make the folder \"%1\"").arg(folder));
    // mkpath also accepts an existing folder, so the mode is set again on each call.
    if (!QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("io"), QStringLiteral("cannot make \"%1\" the user's alone").arg(folder));
    return QDir::cleanPath(folder);
}

QString installedLogConfig() {
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../share/lumora/log4rs.yaml"));
}

Result<void> enterDataFolder(const QString &folder, const QString &defaultLogConfig,
                             const QString &logConfigName) {
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QDir::setCurrent(folder))
        return fail(QStringLiteral("io"),
                    QStringLiteral("cannot make or enter the data folder \"%1\"").arg(folder));
    // It holds the store (the sign-in token) and the logs: the user's alone.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Must follow setCurrent, since a relative logConfigName is looked up in the folder just
    // entered; an existing file is kept, with the user's edits.
    if (!QFile::exists(logConfigName) && QFile::exists(defaultLogConfig)) {
        // An installed file is read-only; the user's copy must be editable.
        if (QFile::copy(defaultLogConfig, logConfigName))
            QFile::setPermissions(logConfigName, QFile::permissions(logConfigName) | QFileDevice::WriteOwner);
    }
    return {};
}

}  // namespace lumora
