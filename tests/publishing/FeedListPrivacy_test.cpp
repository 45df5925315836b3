// The feed list may hold a feed's login: a list an older version left
// readable by everyone is made its owner's alone on being read.
#include "publishing/FeedList.h"
#include "support/ProcessLogCapture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(FeedListPrivacy, AListReadableByEveryoneIsTightenedWhenReadAndTheLogSaysSo)
{
    QDir().mkpath(testenv::ProgramDir());
    const QString path = testenv::ProgramDir() + kFeedListFileName;
    TFeedInfo f;
    f.URL = "https://reader:secret@feeds.example/rss.xml";
    QString error;
    ASSERT_TRUE(WriteFeedList(path, {{&f, f.GetURL()}}, "v", error)) << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const auto modeOf = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };

    ProcessLogCapture log;
    QStringList urls;
    const auto add = [&](std::unique_ptr<TFeedInfo> feed) { urls << feed->GetURL(); };
    EXPECT_EQ(ReadFeedList(path, "/cache", add), 1);
    EXPECT_EQ(urls, QStringList{f.URL});
    EXPECT_EQ(modeOf(), 0600);
    ASSERT_EQ(log.Entries().size(), 1);
    EXPECT_TRUE(log.Entries()[0].contains(path) && log.Entries()[0].contains("0644") &&
                log.Entries()[0].contains("readable by its owner only (0600)"))
        << log.Entries()[0].toStdString();

    ReadFeedList(path, "/cache", add);
    EXPECT_EQ(log.Entries().size(), 1) << "a private list is read without a word";
}
