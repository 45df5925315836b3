// The feed reader behind servers whose first reply carries a page: a
// relocation (every http to https move of nginx or Apache) or a 401 before
// the feed's credentials are sent. Only the reply that ends the request
// decides: the feed is cached, scanned and shown, its picture on another
// origin is fetched, and no failure is kept. Scripted sites over http and
// https send the pages; lighttpd sends its own 401 page. A link planted where
// the feed or its picture was once written is not followed. The feed's date
// is its own header field's, however the server spells and orders them; an
// error reply fails the fetch whatever its status line's phrase.
#include "peers/LighttpdServer.h"
#include "publishing/FeedList.h"
#include "support/SchemeTest.h"
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "support/PlantedLink.h"
#include "ui/RSSFormTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <atomic>
#include <gtest/gtest.h>

using namespace nettest;
using namespace rsstest;

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const char kModifiedLine[] = "Last-Modified: Thu, 10 Dec 2020 10:10:10 GMT";
const QString kPicture = QString(QChar::ObjectReplacementCharacter);

// A reader whose list holds the one feed (the built-in ones it adds are
// hidden, so Fetch all takes only this one), with an empty cache.
std::unique_ptr<TRSSForm> ReaderOf(const QString& url, Folders& folders)
{
    folders = MakeFolders();
    QDir cache(folders.Cache);
    for (const QString& name : cache.entryList(QDir::Files))
        cache.remove(name);
    WriteFile(QDir(folders.Config).filePath(kFeedListFileName), ListFile({{url}}));
    auto reader = MakeReader();
    for (int i = 1; i < reader->tw->topLevelItemCount(); ++i)
        reader->tw->topLevelItem(i)->setHidden(true);
    reader->tw->setCurrentItem(reader->tw->topLevelItem(0));
    return reader;
}

// What every command must leave: the feed cached with its picture, its node
// filled in, the feed shown with the picture on top, no failure.
void ExpectFetchedAndShown(TRSSForm& reader, const Folders& folders)
{
    const TFeedInfo* feed = reader.RecordOf(reader.tw->topLevelItem(0));
    ASSERT_NE(feed, nullptr);
    EXPECT_TRUE(feed->FetchFailure.isEmpty()) << feed->FetchFailure.join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(feed->DocFile)) << feed->DocFile.toStdString();
    EXPECT_TRUE(QFileInfo::exists(feed->ImageFile)) << "the picture was fetched: " << feed->ImageFile.toStdString();
    EXPECT_EQ(feed->DocLastModified, kModifiedLine);
    EXPECT_EQ(QDir(folders.Cache).entryList(QDir::Files).size(), 2) << "the feed and its picture, no page";
    EXPECT_EQ(ChildTexts(reader.tw->topLevelItem(0)),
              QStringList({"Link: http://station.example.org/", "Stories: 2", kModifiedLine}));
    const QStringList lines = MemoLines(reader);
    EXPECT_EQ(lines.mid(0, 3), QStringList({kPicture, "Station log", "http://station.example.org/"}))
        << lines.join('|').toStdString();
}

class RSSFormPageFirst : public nettest::SchemeTest {};

TEST_P(RSSFormPageFirst, TheFeedBehindAPageIsFetchedScannedAndShown)
{
    ScriptedSite pictures([](const QByteArray&) { return DocumentReply(PngPicture(40, 20), "image/png"); }, Tls(),
                          static_cast<int>(std::size(kPageFirstCases)) * 2);
    for (const PageFirstCase& c : kPageFirstCases) {
        SCOPED_TRACE(c.name);
        const QByteArray feed = Rss2Feed("Station log", pictures.Origin() + "/img/logo.png");
        PageFirstSite site(c.kind, DocumentReply(feed, "application/rss+xml"), "feed.xml", "feed.xml", Tls());
        Folders folders;
        auto reader = ReaderOf(site.StartUrl(), folders);
        ModalCatcher boxes;

        reader->Fetchall1Click();
        EXPECT_EQ(site.PagesSent(), 1);
        ExpectFetchedAndShown(*reader, folders);

        // Fetch selected, from an empty cache.
        reader->Clearfeedfromcache1Click();
        reader->DownloadFeedClick();
        EXPECT_EQ(site.PagesSent(), 2);
        ExpectFetchedAndShown(*reader, folders);
        EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
    }
}

TEST_P(RSSFormPageFirst, ALinkAtAnOldDownloadNameIsNotFollowed)
{
    const QByteArray picture = PngPicture(40, 20);
    ScriptedSite pictures([&](const QByteArray&) { return DocumentReply(picture, "image/png"); }, Tls());
    const QByteArray feed = Rss2Feed("Station log", pictures.Origin() + "/img/logo.png");
    ScriptedSite feeds([&](const QByteArray&) { return DocumentReply(feed, "application/rss+xml"); }, Tls());
    const char* const oldNames[] = {"feed_download.tmp", "feed_picture.png"};
    for (const char* oldName : oldNames) {
        SCOPED_TRACE(oldName);
        Folders folders;
        auto reader = ReaderOf(feeds.Origin() + "/feed.xml", folders);
        QTemporaryDir elsewhere;
        const QString target = elsewhere.filePath("outside.txt");
        const QString link = QDir(folders.Cache).filePath(oldName);
        testlinks::PlantLink(link, target);
        ModalCatcher boxes;

        reader->Fetchall1Click();
        EXPECT_EQ(testlinks::ReadFileBytes(target), testlinks::kSomeoneElses) << "written through the link";
        const TFeedInfo* record = reader->RecordOf(reader->tw->topLevelItem(0));
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->FetchFailure.isEmpty()) << record->FetchFailure.join('|').toStdString();
        EXPECT_TRUE(testlinks::IsRegularFile(record->DocFile)) << record->DocFile.toStdString();
        EXPECT_EQ(ReadFile(record->DocFile), feed);
        EXPECT_TRUE(testlinks::IsRegularFile(record->ImageFile)) << record->ImageFile.toStdString();
        EXPECT_TRUE(record->ImageFile.endsWith(".png")) << "the picture loader goes by the extension";
        EXPECT_EQ(ReadFile(record->ImageFile), picture);
        EXPECT_EQ(MemoLines(*reader).mid(0, 2), QStringList({kPicture, "Station log"})) << "shown with its picture";
        EXPECT_TRUE(QFile::remove(link)) << "the link is left as it was planted";
        EXPECT_EQ(QDir(folders.Cache).entryList(QDir::Files | QDir::System).size(), 2)
            << "the feed and its picture, no temporary file";
        EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, RSSFormPageFirst, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "https" : "http"; });

TEST(RSSFormReplyFields, TheFeedsDateIsItsOwnFieldsHoweverTheServerWritesIt)
{
    struct Case {
        const char* name;
        QByteArray fields;
    };
    const Case cases[] = {
        {"in lower case, as some proxies send it", "last-modified: Thu, 10 Dec 2020 10:10:10 GMT\r\n"},
        {"named by another field before it",
         "Access-Control-Expose-Headers: Last-Modified\r\nLast-Modified: Thu, 10 Dec 2020 10:10:10 GMT\r\n"},
        {"without a blank after the colon", "Last-Modified:Thu, 10 Dec 2020 10:10:10 GMT\r\n"},
    };
    ScriptedSite pictures([](const QByteArray&) { return DocumentReply(PngPicture(40, 20), "image/png"); }, nullptr,
                          static_cast<int>(std::size(cases)));
    const QByteArray feed = Rss2Feed("Station log", pictures.Origin() + "/img/logo.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSite feeds([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\n" + c.fields +
                   "Content-Length: " + QByteArray::number(feed.size()) + "\r\n\r\n" + feed;
        });
        Folders folders;
        auto reader = ReaderOf(feeds.Origin() + "/feed.xml", folders);
        ModalCatcher boxes;
        reader->Fetchall1Click();
        ExpectFetchedAndShown(*reader, folders);
        EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
    }
}

// After a good download the server answers with an error page that has a
// date of its own: the status decides, whatever the status line's phrase,
// and the reason names the status when the server gave no phrase.
TEST(RSSFormReplyStatus, AnErrorReplyFailsWhateverItsStatusLineSays)
{
    struct Case {
        const char* name;
        QByteArray statusLine;
        QString reason;
    };
    const Case cases[] = {
        {"HTTP/1.0 without a phrase", "HTTP/1.0 404", "The server answered with status 404."},
        {"HTTP/1.1 with an empty phrase", "HTTP/1.1 500 ", "The server answered with status 500."},
        {"a refused log-in without a phrase", "HTTP/1.0 401", "The server answered with status 401."},
    };
    const QByteArray feed = Rss2Feed("Station log", "");
    const QByteArray errorPage = "<html><body>gone</body></html>";
    const auto errorReply = [&](const QByteArray& statusLine) {
        return statusLine + "\r\nLast-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\nContent-Type: text/html\r\n"
               "Content-Length: " + QByteArray::number(errorPage.size()) + "\r\n\r\n" + errorPage;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> requests{0};
        ScriptedSite site([&](const QByteArray&) {
            return requests++ == 0 ? DocumentReply(feed, "application/rss+xml") : errorReply(c.statusLine);
        });
        const QString url = site.Origin() + "/feed.xml";
        Folders folders;
        auto reader = ReaderOf(url, folders);
        ModalCatcher boxes;
        reader->DownloadFeedClick();
        const TFeedInfo* record = reader->RecordOf(reader->tw->topLevelItem(0));
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->FetchFailure.isEmpty()) << record->FetchFailure.join('|').toStdString();
        const QString cached = record->DocFile;
        ASSERT_EQ(ReadFile(cached), feed);

        reader->DownloadFeedClick();
        EXPECT_EQ(requests, 2);
        const QStringList report = {"Download failed !", "URL: " + url, "Reason: " + c.reason};
        EXPECT_EQ(record->FetchFailure, report);
        EXPECT_EQ(MemoLines(*reader), report);
        EXPECT_EQ(record->DocFile, cached);
        EXPECT_EQ(ReadFile(cached), feed) << "the cached feed stays";
        EXPECT_EQ(record->DocLastModified, kModifiedLine) << "the date the next request sends back";
        EXPECT_EQ(QDir(folders.Cache).entryList(QDir::Files), QStringList({QFileInfo(cached).fileName()}))
            << "no error page kept";
        EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
    }

    // A 304 to a request that asked for no such thing (nothing is cached)
    // brings nothing.
    ScriptedSite site([&](const QByteArray&) { return errorReply("HTTP/1.0 304 Not Modified"); });
    const QString url = site.Origin() + "/feed.xml";
    Folders folders;
    auto reader = ReaderOf(url, folders);
    ModalCatcher boxes;
    reader->DownloadFeedClick();
    const TFeedInfo* record = reader->RecordOf(reader->tw->topLevelItem(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->FetchFailure, QStringList({"Download failed !", "URL: " + url, "Reason: Not Modified"}));
    EXPECT_TRUE(record->DocLastModified.isEmpty());
    EXPECT_TRUE(QDir(folders.Cache).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
}

// lighttpd's mod_auth answers the request without credentials with its own
// 401 page.
TEST(RSSFormLighttpdAuth, AFeedBehindBasicAuthenticationIsFetched)
{
    peertest::LighttpdOptions options;
    options.protectedFolder = "/private/";
    peertest::LighttpdServer server;
    START_LIGHTTPD(server, options);
    ScriptedSite pictures([](const QByteArray&) { return DocumentReply(PngPicture(40, 20), "image/png"); });
    ASSERT_TRUE(server.Put("/private/feed.xml", Rss2Feed("Station log", pictures.Origin() + "/img/logo.png"),
                           QDateTime(QDate(2020, 12, 10), QTime(10, 10, 10), Qt::UTC)));
    // The page comes with the 401: what makes this case differ from a bare one.
    THttpCli probe;
    int pageBytes = 0;
    probe.OnDocData = [&](THttpCli*, const char*, int length) { pageBytes += length; };
    probe.URL = server.Url("/private/feed.xml");
    ASSERT_EQ(probe.Get(), 401);
    ASSERT_GT(pageBytes, 0) << "lighttpd sent its 401 without a page";

    const QString url = server.Url("/private/feed.xml")
                            .replace("://", QString("://%1:%2@").arg(options.user, options.password));
    Folders folders;
    auto reader = ReaderOf(url, folders);
    ModalCatcher boxes;
    reader->Fetchall1Click();
    ExpectFetchedAndShown(*reader, folders);
    EXPECT_EQ(pictures.Requests().size(), 1);
    EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Captions.join('|').toStdString();
}

}  // namespace
