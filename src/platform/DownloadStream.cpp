/*
 * Streams a download into a fresh temporary file beside its final path, and replaces that path
 * only through Commit or CommitAs. temporaryPath_ doubles as the state: it is non-empty while the
 * download is pending and emptied once a commit is tried. The destructor removes whatever
 * temporary is still named.
 */
#include "platform/DownloadStream.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <utility>

TDownloadStream::TDownloadStream(const QString& finalPath) : finalPath_(finalPath)
{
    QString reason;
    if (!CreateTemporaryFile(finalPath, file_, temporaryPath_, reason))
        throw EStreamError(QStringLiteral("Cannot create a temporary file beside \"%1\": %2").arg(finalPath, reason));
}

TDownloadStream::~TDownloadStream()
{
    file_.close();
    if (!temporaryPath_.isEmpty())
        QFile::remove(temporaryPath_);
}

qint64 TDownloadStream::Read(char*, qint64)
{
    throw EStreamError(QStringLiteral("The download of \"%1\" cannot be read back").arg(finalPath_));
}

void TDownloadStream::Write(const char* Buffer, qint64 Count)
{
    if (Count > 0 && !WriteWhole(file_, Buffer, Count))
        throw EStreamError(QStringLiteral("Cannot write \"%1\": %2").arg(temporaryPath_, file_.errorString()));
}

void TDownloadStream::SetPosition(qint64 Pos)
{
    // Out-of-range positions are clamped, not refused: with a size of 100, Pos 150 seeks to 100
    // and Pos -5 seeks to 0.
    if (!file_.seek(std::clamp<qint64>(Pos, 0, file_.size())))
        throw EStreamError(QStringLiteral("Cannot seek in \"%1\": %2").arg(temporaryPath_, file_.errorString()));
}

void TDownloadStream::SetSize(qint64 NewSize)
{
    const qint64 size = std::max<qint64>(NewSize, 0);
    // The position is pulled back inside the new size: at position 80, cutting to 50 leaves the
    // position at 50. A negative NewSize cuts to 0.
    if (!file_.resize(size) || !file_.seek(std::min(file_.pos(), size)))
        throw EStreamError(QStringLiteral("Cannot cut \"%1\": %2").arg(temporaryPath_, file_.errorString()));
}

bool TDownloadStream::Commit(QString& error) { return CommitAs(finalPath_, error); }

bool TDownloadStream::CommitAs(const QString& path, QString& error)
{
    if (temporaryPath_.isEmpty()) {
        error = QStringLiteral("Unable to replace %1: the download was committed before").arg(path);
        return false;
    }
    // The path is emptied before the commit runs, so a second commit is refused and the destructor
    // leaves the committed file alone, whether this commit succeeds or fails.
    return CommitTemporaryFile(file_, std::exchange(temporaryPath_, QString()), path, error);
}
