// The element-set source lists may hold a login in a URL: a list an older
// version left readable by everyone is made its owner's alone on being read.
#include "support/ProcessLogCapture.h"
#include "support/TestEnv.h"
#include "tracking/ElementSetSources.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

int ModeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

}  // namespace

TEST(SourceListPrivacy, AListReadableByEveryoneIsTightenedWhenReadAndTheLogSaysSo)
{
    const QString folder = testenv::ProgramDir() + "config/";
    QDir().mkpath(folder);
    const TSourceRows rows = {{"https://user:secret@127.0.0.1/noaa.txt", "N/A", "NOAA", "Yes"}};
    for (const auto& [name, kind] : {std::pair{"kepurl.txt", TSourceKind::CurrentData},
                                     std::pair{"keparcurl.txt", TSourceKind::Archive}}) {
        const QString path = folder + name;
        QString error;
        ASSERT_TRUE(WriteSourceList(path, rows, kind, "v", error)) << error.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

        ProcessLogCapture log;
        const TSourceRows read = ReadSourceList(path, kind);
        ASSERT_EQ(read.size(), 1) << name;
        EXPECT_EQ(read[0].URL, rows[0].URL) << name;
        EXPECT_EQ(ModeOf(path), 0600) << name << ": an old list everyone could read, read";
        ASSERT_EQ(log.Entries().size(), 1) << name;
        EXPECT_TRUE(log.Entries()[0].contains(path) && log.Entries()[0].contains("0644") &&
                    log.Entries()[0].contains("readable by its owner only (0600)"))
            << log.Entries()[0].toStdString();

        ReadSourceList(path, kind);
        EXPECT_EQ(log.Entries().size(), 1) << name << ": a private list is read without a word";
    }
}
