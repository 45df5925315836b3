#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kTemporarySuffix[] = ".XXXXXX.tmp";
constexpr int kSuffixAfterPattern = 4;  // ".tmp", after the X's mkostemps fills in

QString SystemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

mode_t ModeOf(QFileDevice::Permissions permissions)
{
    const unsigned p = permissions.toInt();
    const unsigned owner = ((p >> 12) | (p >> 8)) & 7;  // the owner's and the user's bits are the same on Linux
    return mode_t(owner << 6 | ((p >> 4) & 7) << 3 | (p & 7));
}

// The process's umask. Linux shows it in /proc without changing it; the
// fallback must set it to read it, so it is locked against a second reader
// (a file another thread creates meanwhile still gets a mask of 077 at most).
mode_t CurrentUmask()
{
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    static QMutex reading;
    const QMutexLocker lock(&reading);
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return mask;
}

// Makes a rename in folder last: without it a power loss can bring back the
// old file under the name. Some file systems cannot sync a folder; the file
// itself is in place either way, so nothing is reported.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The temporary's name: the final name, shortened when the suffix would make
// it longer than a name may be.
QByteArray TemporaryTemplate(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    QString name = info.fileName();
    while (!name.isEmpty() && QFile::encodeName(name).size() + qsizetype(sizeof kTemporarySuffix) - 1 > NAME_MAX)
        name.chop(1);
    return QFile::encodeName(info.dir().filePath(name)) + kTemporarySuffix;
}

}  // namespace

QFileDevice::Permissions PlainCreatePermissions(QFileDevice::Permissions requested)
{
    const unsigned mode = ModeOf(requested) & ~CurrentUmask();
    const unsigned owner = mode >> 6 & 7;
    return QFileDevice::Permissions::fromInt(owner << 12 | owner << 8 | (mode >> 3 & 7) << 4 | (mode & 7));
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, QString& error,
                         QFileDevice::Permissions permissions)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        error = QString("Unable to create the folder %1").arg(folder);
        return false;
    }
    QString temporary, reason;
    if (!WriteTemporaryFile(path, data, temporary, reason, permissions)) {
        error = QString("Unable to write %1: %2").arg(path, reason);
        return false;
    }
    return ReplaceFile(temporary, path, error);
}

bool CreateTemporaryFile(const QString& finalPath, QFile& file, QString& temporaryPath, QString& reason,
                         QFileDevice::Permissions permissions)
{
    // mkostemps creates the file with O_EXCL: an existing name, a link
    // included, is refused and another name tried. The file starts 0600,
    // so no one else can open it before its own mode is set: the one a plain
    // create would give it.
    QByteArray name = TemporaryTemplate(finalPath);
    const int fd = ::mkostemps(name.data(), kSuffixAfterPattern, O_CLOEXEC);
    if (fd < 0) {
        reason = SystemReason();
        return false;
    }
    temporaryPath = QFile::decodeName(name);
    if (::fchmod(fd, ModeOf(PlainCreatePermissions(permissions))) != 0) {
        reason = SystemReason();
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        reason = file.errorString();
        ::close(fd);
        ::unlink(name.constData());
        return false;
    }
    return true;
}

bool WriteTemporaryFile(const QString& finalPath, const QByteArray& data, QString& temporaryPath, QString& reason,
                        QFileDevice::Permissions permissions)
{
    QFile file;
    if (!CreateTemporaryFile(finalPath, file, temporaryPath, reason, permissions))
        return false;
    bool written = WriteWhole(file, data.constData(), data.size());
    if (!written)
        reason = file.errorString();
    else if (::fsync(file.handle()) != 0) {
        written = false;
        reason = SystemReason();
    }
    file.close();
    if (!written)
        QFile::remove(temporaryPath);
    return written;
}

bool WriteWhole(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 n = file.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

bool CommitTemporaryFile(QFile& file, const QString& temporaryPath, const QString& finalPath, QString& error)
{
    const bool synced = ::fsync(file.handle()) == 0;
    const QString reason = synced ? QString() : SystemReason();
    file.close();
    if (!synced) {
        error = QString("Unable to write %1: %2").arg(finalPath, reason);
        QFile::remove(temporaryPath);
        return false;
    }
    return ReplaceFile(temporaryPath, finalPath, error);
}

bool ReplaceFile(const QString& temporaryPath, const QString& finalPath, QString& error)
{
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        error = QString("Unable to replace %1: %2").arg(finalPath, SystemReason());
        QFile::remove(temporaryPath);
        return false;
    }
    SyncFolder(QFileInfo(finalPath).absolutePath());
    return true;
}
