/*
 * Finds the per-user program folder and the folder of shipped files, and copies shipped files into
 * the user's folder without overwriting any file already there.
 */
#include "platform/ProgramFolder.h"

#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace programfolder {

QString Path()
{
    QString path = qEnvironmentVariable("ORVANTA_HOME");
    if (path.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + "/.local/share";
        path = data + "/Orvanta";
    }
    // The result is absolute and cleaned. cleanPath drops a trailing slash except on the root, so
    // the slash is added back and callers can append a relative name directly.
    path = QDir::cleanPath(QDir(path).absolutePath());
    return path.endsWith('/') ? path : path + "/";
}

QString ShippedFilesFolder()
{
    const QString overridden = qEnvironmentVariable("ORVANTA_DATA");
    if (!overridden.isEmpty())
        return overridden;
    // applicationDirPath needs the application object. Without one, or without a share folder
    // beside the binary, the build-time folder is used.
    if (QCoreApplication::instance()) {
        const QString installed = QCoreApplication::applicationDirPath() + "/../share/orvanta";
        if (QFileInfo::exists(installed))
            return QDir::cleanPath(installed);
    }
    return ORVANTA_DATA_DIR;
}

QString InstallShippedFiles(const QString& sourceFolder)
{
    QString firstError;
    const QDir source(sourceFolder);
    const QString target = Path();
    QDirIterator it(sourceFolder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString destination = target + source.relativeFilePath(file);
        // An existing file is skipped, so files the user has edited are never replaced; only
        // missing ones are filled in.
        if (QFileInfo::exists(destination))
            continue;
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // Only the first failed copy is reported. The walk goes on through the rest, and an empty
        // result means every copy worked.
        if (!QFile::copy(file, destination) && firstError.isEmpty())
            firstError = QString("Unable to copy %1 to %2").arg(file, destination);
        // A copy takes the source's mode, which may be read-only: the user's
        // copy is theirs to edit, as any file they would make.
        QFile(destination).setPermissions(PlainCreatePermissions());
    }
    return firstError;
}

}  // namespace programfolder
