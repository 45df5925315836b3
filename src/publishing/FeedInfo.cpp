/*
 * TFeedInfo holds what is known of a feed's channel (link, title, picture, story count, flags) and
 * of its cached files (the feed document and its picture), each with a "Last-Modified: " line.
 * CacheFile commits a finished download under a new time-stamped name in the download's folder and
 * deletes the file it replaces. CheckCache forgets names whose files are gone. FileLastModified
 * writes a file's time as such a line, and GetModifiedSince reads one back into a TDateTime. Clear
 * only forgets the names, while ClearCache also deletes the files.
 */
#include "publishing/FeedInfo.h"

#include "platform/DownloadStream.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTime>

namespace {

// Length of "Last-Modified: Www, DD Mon YYYY HH:MM:SS GMT" less the zone.
constexpr int kShortestLine = 44;
constexpr int kHeaderLength = 15;  // "Last-Modified: "
constexpr int kNameRetryMs = 50;

// An empty name is skipped, so nothing is removed for a file never cached.
void RemoveIfNamed(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

// Milliseconds since the Unix epoch become days: 43,200,000 ms is 0.5 day after UnixEpochDateTime.
TDateTime ToDateTime(const QDateTime& utc)
{
    return UnixEpochDateTime + utc.toMSecsSinceEpoch() / 86400000.0;
}

}  // namespace

void TFeedInfo::Clear()
{
    ClearChannel();
    ClearFiles();
}

void TFeedInfo::ClearChannel()
{
    Link.clear();
    Title.clear();
    ImageURL.clear();
    ImageTitle.clear();
    Stories = 0;
    Flags = 0;
}

void TFeedInfo::ClearFiles()
{
    URL.clear();
    DocFile.clear();
    DocLastModified.clear();
    ImageFile.clear();
    ImageLastModified.clear();
}

// Bit 1 of setFlag records validity in Flags; nothing here ever clears that flag again.
bool TFeedInfo::IsValid(int setFlag)
{
    const bool valid = !Link.isEmpty() && !Title.isEmpty();
    if (valid && (setFlag & 1))
        Flags |= Valid;
    return valid;
}

// URL is kept: only the channel and the cached files are dropped.
void TFeedInfo::ClearCache()
{
    RemoveIfNamed(DocFile);
    RemoveIfNamed(ImageFile);
    ClearChannel();
    DocFile.clear();
    DocLastModified.clear();
    ImageFile.clear();
    ImageLastModified.clear();
}

// Only the document decides the answer; a missing picture just clears ImageKnown and its names.
bool TFeedInfo::CheckCache()
{
    bool cached = false;
    if (!DocFile.isEmpty() && QFileInfo::exists(DocFile)) {
        cached = true;
        if (DocLastModified.isEmpty())
            DocLastModified = FileLastModified(DocFile);
    } else {
        DocFile.clear();
        DocLastModified.clear();
    }
    if (!ImageFile.isEmpty() && QFileInfo::exists(ImageFile)) {
        if (ImageLastModified.isEmpty())
            ImageLastModified = FileLastModified(ImageFile);
    } else {
        Flags &= ~ImageKnown;
        ImageFile.clear();
        ImageLastModified.clear();
    }
    return cached;
}

QString TFeedInfo::GetURL() const
{
    return URL.isEmpty() ? QString(kPlaceholderFeedURL) : URL;
}

QString TFeedInfo::GetLink() const
{
    return Link.isEmpty() ? QString(kPlaceholderFeedLink) : Link;
}

// Prefers the stored line, then the file's own time, then a fixed "N/A" line.
QString TFeedInfo::GetLastModified() const
{
    if (!DocLastModified.isEmpty())
        return DocLastModified;
    const QString made = FileLastModified(DocFile);
    return made.isEmpty() ? QStringLiteral("Last-Modified: N/A") : made;
}

QString TFeedInfo::FileLastModified(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return {};
    const QDateTime modified = QFileInfo(fileName).lastModified().toUTC();
    // A file with no readable time is dated now.
    const TDateTime utc = modified.isValid() ? ToDateTime(modified) : NowUTC();
    return "Last-Modified: " + FormatRFC822Date(utc);
}

bool TFeedInfo::CacheFile(TDownloadStream& download, int kind, const QString& pictureExtension, QString& error)
{
    if (!(kind & (DocumentKind | ImageKind))) {
        error = QString("Unable to cache %1: it is neither a feed nor its picture").arg(download.FinalPath());
        return false;
    }
    const bool document = kind & DocumentKind;
    const QString folder = QFileInfo(download.FinalPath()).absolutePath();
    const QString extension = document ? QString(".xml") : pictureExtension;
    QString cacheName;
    // Names go down to the millisecond (yymmdd_hhnnss_mmm plus extension); when a name is taken,
    // the loop waits 50 ms and builds another, so a new download never overwrites an existing
    // file.
    for (;;) {
        const TDateTime now = NowLocal();
        cacheName = folder + "/" + FormatDateTime("yymmdd_hhnnss", now) + "_" +
                    QString::number(DecodeDateTime(now).MilliSecond).rightJustified(3, '0') + extension;
        if (!QFileInfo::exists(cacheName))
            break;
        QThread::msleep(kNameRetryMs);
    }
    if (!download.CommitAs(cacheName, error))
        return false;
    QString& file = document ? DocFile : ImageFile;
    QString& line = document ? DocLastModified : ImageLastModified;
    // A line already set is kept; only an empty one takes the new file's time.
    if (line.isEmpty())
        line = FileLastModified(cacheName);
    // Only a file of the cache folder is the record's to delete.
    if (!file.isEmpty() && QDir::cleanPath(QFileInfo(file).absolutePath()) == QDir::cleanPath(folder))
        QFile::remove(file);
    file = cacheName;
    return true;
}

TDateTime TFeedInfo::GetModifiedSince(const QString& line)
{
    // Too short for a full date: 0 stands for no date.
    if (line.size() < kShortestLine)
        return 0;
    // Fixed positions of "Www, DD Mon YYYY HH:MM:SS GMT".
    const QString date = line.mid(kHeaderLength);
    const int day = date.mid(5, 2).toInt();
    // The index of a three-letter abbreviation divided by three gives the month: position 3 gives
    // month 2; an unknown name falls back to month 1.
    const int monthPosition = QString(MonthAbbreviations).indexOf(date.mid(8, 3));
    const int month = monthPosition < 0 ? 1 : monthPosition / 3 + 1;
    bool yearOk = false;
    const int year = date.mid(12, 4).toInt(&yearOk);
    // The zone after the time is not read; the time is taken as it stands.
    const QTime time = QTime::fromString(date.mid(17, 8), "HH:mm:ss");
    if (!yearOk || !QDate::isValid(year, month, day) || !time.isValid())
        return 0;
    return EncodeDateTime(year, month, day, time.hour(), time.minute(), time.second());
}
