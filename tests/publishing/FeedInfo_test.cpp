// The feed record: cache files with time-stamped names, the made and stored
// "Last-Modified" lines, and what clearing and checking keep.
#include "FeedTestSupport.h"
#include "platform/DownloadStream.h"
#include "publishing/FeedInfo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

using feedtest::WriteFixture;

namespace {

QString CacheDir()
{
    // The rss folder under the program folder is created when missing, and its path is returned
    // without a trailing slash.
    const QString dir = testenv::ProgramDir() + "rss";
    QDir().mkpath(dir);
    return dir;
}

// A whole download in the cache folder, not yet cached.
std::unique_ptr<TDownloadStream> Download(const QByteArray& body)
{
    auto download = std::make_unique<TDownloadStream>(CacheDir() + "/feed_download");
    // The whole body is written into a TDownloadStream at feed_download, standing for a download
    // that has finished but is not yet cached.
    download->Write(body.constData(), body.size());
    return download;
}

// Caches a download; the error when it could not.
QString Cache(TFeedInfo& feed, const QByteArray& body, int kind, const QString& pictureExtension = {})
{
    QString error;
    // A failure with an empty error still returns non-empty text, so the callers' comparisons with
    // "" catch a silent failure.
    if (!feed.CacheFile(*Download(body), kind, pictureExtension, error) && error.isEmpty())
        return "failed without a reason";
    return error;
}

}  // namespace

TEST(FeedInfo, ModifiedSinceReadsFixedPositions)
{
    struct Case {
        const char* name;
        const char* line;
        TDateTime expected;
    };
    // The full line is 44 characters long; one character fewer, a non-numeric day, an hour of 25
    // or a 31 February all read as 0.
    const Case cases[] = {
        {"server line", "Last-Modified: Tue, 08 Mar 2005 14:05:09 GMT", EncodeDateTime(2005, 3, 8, 14, 5, 9)},
        {"unknown month reads as January", "Last-Modified: Tue, 08 Xyz 2005 14:05:09 GMT",
         EncodeDateTime(2005, 1, 8, 14, 5, 9)},
        {"43 characters", "Last-Modified: Tue, 08 Mar 2005 14:05:09 GM", 0},
        {"not available", "Last-Modified: N/A", 0},
        {"empty", "", 0},
        {"no date in it", "Last-Modified: Tue, xx Mar 2005 14:05:09 GMT", 0},
        {"bad time", "Last-Modified: Tue, 08 Mar 2005 25:05:09 GMT", 0},
        {"31 February", "Last-Modified: Tue, 31 Feb 2005 14:05:09 GMT", 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TFeedInfo::GetModifiedSince(c.line), c.expected) << c.name;
}

TEST(FeedInfo, FileLastModifiedIsTheFileTimeInUtc)
{
    const QString path = WriteFixture("stamp.txt", "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 4, 1), QTime(8, 30, 5), Qt::UTC),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(TFeedInfo::FileLastModified(path), "Last-Modified: Thu, 01 Apr 2021 08:30:05 GMT");
    EXPECT_EQ(TFeedInfo::FileLastModified(path + ".missing"), "");
    // Formatting a line from the file time and parsing it again must give the exact time that was
    // set.
    EXPECT_DOUBLE_EQ(TFeedInfo::GetModifiedSince(TFeedInfo::FileLastModified(path)),
                     EncodeDateTime(2021, 4, 1, 8, 30, 5))
        << "a made line reads back as the same time";
}

TEST(FeedInfo, CacheFileMovesDownloadsUnderTimeStampedNames)
{
    CacheDir();
    TFeedInfo feed;
    // Cache names are matched against this fixed pattern of digit groups followed by the
    // extension.
    const QRegularExpression docName("/\\d{6}_\\d{6}_\\d{3}\\.xml$");
    const QRegularExpression pngName("/\\d{6}_\\d{6}_\\d{3}\\.png$");

    feed.DocLastModified = "Last-Modified: Tue, 08 Mar 2005 14:05:09 GMT";
    EXPECT_EQ(Cache(feed, "one", TFeedInfo::DocumentKind), "");
    const QString firstCache = feed.DocFile;
    EXPECT_TRUE(docName.match(firstCache).hasMatch()) << firstCache.toStdString();
    // Only one file is in the folder, so the download's file was moved rather than copied.
    EXPECT_EQ(QDir(CacheDir()).entryList(QDir::Files), QStringList({QFileInfo(firstCache).fileName()}))
        << "the download's temporary file became the cache file";
    EXPECT_EQ(feed.DocLastModified, "Last-Modified: Tue, 08 Mar 2005 14:05:09 GMT") << "a server's line stays";

    // A second document at once: a new name, the old cache file goes.
    feed.DocLastModified.clear();
    EXPECT_EQ(Cache(feed, "two", TFeedInfo::DocumentKind), "");
    EXPECT_NE(feed.DocFile, firstCache);
    EXPECT_FALSE(QFileInfo::exists(firstCache));
    QFile second(feed.DocFile);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "two");
    // With DocLastModified cleared beforehand, CacheFile builds the line itself instead of leaving
    // it empty.
    EXPECT_TRUE(feed.DocLastModified.startsWith("Last-Modified: ")) << "made from the download without a header";

    EXPECT_EQ(Cache(feed, "png", TFeedInfo::ImageKind, ".png"), "");
    EXPECT_TRUE(pngName.match(feed.ImageFile).hasMatch()) << feed.ImageFile.toStdString();
    EXPECT_EQ(Cache(feed, "raw", TFeedInfo::ImageKind), "");
    EXPECT_FALSE(feed.ImageFile.contains('.')) << "no extension, none added";
    // The second picture replaced the first, so the folder holds one document and one picture.
    EXPECT_EQ(QDir(CacheDir()).entryList(QDir::Files).size(), 2) << "one document and one picture";
}

TEST(FeedInfo, ADownloadThatCannotBeCachedChangesNothing)
{
    CacheDir();
    TFeedInfo feed;
    ASSERT_EQ(Cache(feed, "kept", TFeedInfo::DocumentKind), "");
    // A copy of the record, kept to show that the failing calls below change none of its fields.
    const TFeedInfo before = feed;
    // A download whose folder went away meanwhile.
    const QString gone = CacheDir() + "/gone";
    ASSERT_TRUE(QDir().mkpath(gone));
    auto download = std::make_unique<TDownloadStream>(gone + "/feed_download");
    download->Write("new", 3);
    // The folder is removed after the bytes are written, so the move into the cache has no source
    // left.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    QString error;
    EXPECT_FALSE(feed.CacheFile(*download, TFeedInfo::DocumentKind, {}, error));
    EXPECT_TRUE(error.contains(gone)) << error.toStdString();
    EXPECT_EQ(feed.DocFile, before.DocFile);
    EXPECT_EQ(feed.DocLastModified, before.DocLastModified);
    QFile kept(feed.DocFile);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    // A kind that is neither a document nor a picture.
    EXPECT_NE(Cache(feed, "x", 4), "");
    EXPECT_EQ(feed.DocFile, before.DocFile);
    EXPECT_EQ(feed.ImageFile, before.ImageFile);
    EXPECT_EQ(QDir(CacheDir()).entryList(QDir::Files), QStringList({QFileInfo(feed.DocFile).fileName()}));
}

TEST(FeedInfo, DownloadsWithinOneMillisecondGetTwoNames)
{
    CacheDir();
    TFeedInfo a, b;
    EXPECT_EQ(Cache(a, "a", TFeedInfo::DocumentKind), "");
    // Two records caching back to back must get different names, and caching for b must not remove
    // a's file.
    EXPECT_EQ(Cache(b, "b", TFeedInfo::DocumentKind), "");
    ASSERT_FALSE(a.DocFile.isEmpty());
    EXPECT_NE(a.DocFile, b.DocFile);
    EXPECT_TRUE(QFileInfo::exists(a.DocFile));
    EXPECT_TRUE(QFileInfo::exists(b.DocFile));
}

TEST(FeedInfo, ClearingAndCheckingTheCache)
{
    CacheDir();
    TFeedInfo feed;
    feed.URL = "http://feeds.example/news.xml";
    ASSERT_EQ(Cache(feed, "d", TFeedInfo::DocumentKind), "");
    ASSERT_EQ(Cache(feed, "i", TFeedInfo::ImageKind, ".gif"), "");
    feed.Flags = TFeedInfo::ImageKnown | TFeedInfo::Read;
    feed.DocLastModified.clear();
    // With the document present, CheckCache succeeds and rebuilds the cleared Last-Modified line
    // from the cache file.
    EXPECT_TRUE(feed.CheckCache());
    EXPECT_TRUE(feed.DocLastModified.startsWith("Last-Modified: "));
    EXPECT_TRUE(feed.Flags & TFeedInfo::ImageKnown);

    QFile::remove(feed.ImageFile);
    EXPECT_TRUE(feed.CheckCache());
    // Once the picture file is gone, CheckCache clears ImageKnown and the picture's path but still
    // succeeds for the document.
    EXPECT_FALSE(feed.Flags & TFeedInfo::ImageKnown) << "a missing picture is forgotten";
    EXPECT_TRUE(feed.ImageFile.isEmpty());

    const QString doc = feed.DocFile;
    feed.ClearCache();
    EXPECT_FALSE(QFileInfo::exists(doc));
    EXPECT_EQ(feed.URL, "http://feeds.example/news.xml") << "the feed stays subscribed";
    EXPECT_TRUE(feed.DocFile.isEmpty());
    EXPECT_FALSE(feed.CheckCache());
    // Without a cache file, the stored line falls back to the N/A form, which GetModifiedSince
    // reads as 0.
    EXPECT_EQ(feed.GetLastModified(), "Last-Modified: N/A");

    feed.DocFile = CacheDir() + "/gone.xml";
    feed.DocLastModified = "Last-Modified: Tue, 08 Mar 2005 14:05:09 GMT";
    EXPECT_FALSE(feed.CheckCache());
    // A stored line for a document that no longer exists is dropped, and the check fails.
    EXPECT_TRUE(feed.DocLastModified.isEmpty());
}

TEST(FeedInfo, PlaceholdersAndValidity)
{
    TFeedInfo feed;
    // An empty record reports placeholder constants, and its address and link placeholders differ
    // from each other.
    EXPECT_EQ(feed.GetURL(), kPlaceholderFeedURL);
    EXPECT_EQ(feed.GetLink(), kPlaceholderFeedLink);
    EXPECT_NE(QString(kPlaceholderFeedURL), QString(kPlaceholderFeedLink));
    feed.Title = "T";
    EXPECT_FALSE(feed.IsValid(1));
    feed.Link = "http://l.example/";
    // IsValid(0) succeeds without setting the Valid flag; IsValid(1) sets it. A title alone is not
    // enough for either.
    EXPECT_TRUE(feed.IsValid(0));
    EXPECT_FALSE(feed.Flags & TFeedInfo::Valid);
    EXPECT_TRUE(feed.IsValid(1));
    EXPECT_TRUE(feed.Flags & TFeedInfo::Valid);
    feed.URL = "u";
    // Clear empties the address as well as every flag, unlike ClearCache above, which keeps the
    // address.
    feed.Clear();
    EXPECT_TRUE(feed.URL.isEmpty());
    EXPECT_EQ(feed.Flags, 0u);
}
