/*
 * Carries out desktop requests on Linux: writing launcher entries, finding and starting programs
 * and the mixer with shell-style result codes, and reporting the build version. FindProgram
 * resolves the program first, so StartProgram and StartMixer share its not-found and not-runnable
 * codes.
 */
#include "platform/ShellStandIns.h"

#include "platform/AtomicFile.h"
#include "platform/WatchedProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace shell {

QString DesktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool WriteDesktopEntry(const QString& program, const QString& entryPath, const QString& name, QString& error)
{
    const QFileInfo target(program);
    // arg with several arguments fills %1, %2 and %3 in one pass, so a name containing "%2" is
    // written as it stands.
    const QString text = QString("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nPath=%3\nTerminal=false\n")
                             .arg(name, target.absoluteFilePath(), target.absolutePath());
    // Readable and executable by all and writable by the owner, less the umask.
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::ExeOther;
    return WriteFileAtomically(entryPath, text.toUtf8(), error, executable);
}

namespace {

// The program's file for a name or path: 0 when found and executable, else
// the shell's code for why not.
int FindProgram(const QString& program, QString& found)
{
    // An absolute path is taken as is; any other name is searched for on PATH, which yields an
    // empty string when nothing matches.
    found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (found.isEmpty() || !QFileInfo::exists(found))
        return 2;
    if (!QFileInfo(found).isExecutable())
        return 5;
    return 0;
}

}  // namespace

int StartProgram(const QString& program, const QStringList& arguments)
{
    QString found;
    if (const int code = FindProgram(program, found))
        return code;
    // A successful startDetached maps to 33, the lowest success code, and a failure maps to 0.
    return QProcess::startDetached(found, arguments) ? 33 : 0;
}

QString FindDocumentOpener()
{
    return QStandardPaths::findExecutable("xdg-open");
}

QString MixerProgram()
{
    const QString configured = qEnvironmentVariable("ORVANTA_MIXER");
    // An empty ORVANTA_MIXER counts as unset.
    return configured.isEmpty() ? QString("pavucontrol") : configured;
}

int StartMixer(const QStringList& arguments, QObject* context, std::function<void(const QString& reason)> failed,
               QString& error)
{
    QString found;
    if (const int code = FindProgram(MixerProgram(), found))
        return code;
    return StartWatchedProgram(found, arguments, context, std::move(failed), error) ? 33 : 0;
}

QString BuildVersionText()
{
    return ORVANTA_VERSION;
}

}  // namespace shell
