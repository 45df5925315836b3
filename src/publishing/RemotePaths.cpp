/*
 * Builds remote paths from a base and folder parts. FolderParts splits the FTP folder setting,
 * Join trims each part's own slashes and drops parts left empty, and DailyDir chains both below
 * the log-in folder with the daily folder added last.
 */
#include "publishing/RemotePaths.h"

#include "publishing/DailyLogFiles.h"
#include "shell/TextHelpers.h"

namespace remotepath {

QStringList FolderParts(const QString& ftpDir) { return ftpDir.split('/', Qt::SkipEmptyParts); }

QString Join(const QString& base, const QStringList& parts)
{
    QString path = base;
    for (const QString& part : parts) {
        qsizetype start = 0, end = part.size();
        while (start < end && part[start] == '/')
            ++start;
        while (end > start && part[end - 1] == '/')
            --end;
        // A part of only slashes, such as "//", adds nothing: "a" joined with {"//", "/b/"} gives
        // JoinPath("a", "b").
        if (end > start)
            path = JoinPath(path, part.mid(start, end - start));
    }
    return path;
}

QString DailyDir(const QString& startDir, const QString& ftpDir)
{
    return Join(startDir, FolderParts(ftpDir) << dailylog::kDailyFolder);
}

}  // namespace remotepath
