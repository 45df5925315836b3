// The feed reader fetching from lighttpd, started by each test on 127.0.0.1
// with its own configuration, and from a scripted slow peer: a feed and its
// picture cached under time-stamped names, an unchanged feed kept and
// marked read, failures reported, a document that is no feed dropped, a
// broken picture left out, and Delete and Close while a download pumps.
#include "peers/LighttpdServer.h"
#include "publishing/FeedList.h"
#include "publishing/ui/RSSMemo.h"
#include "support/LoopbackPeer.h"
#include "support/ModalCatcher.h"
#include "ui/RSSFormTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace peertest;
using namespace rsstest;

namespace {

// Every file put on lighttpd gets this time stamp, so kModifiedLine is the header the server sends
// back, stored as the feed's DocLastModified.
const QDateTime kModified(QDate(2020, 12, 10), QTime(10, 10, 10), Qt::UTC);
const char kModifiedLine[] = "Last-Modified: Thu, 10 Dec 2020 10:10:10 GMT";
// Stands for the picture in the memo's text.
const QString kPicture = QString(QChar::ObjectReplacementCharacter);

QStringList CacheFiles(const Folders& folders)
{
    return QDir(folders.Cache).entryList(QDir::Files, QDir::Name);
}

// Cache names are digit groups of six, six and three joined by underscores with an optional
// extension, which must be the one asked for; for example 123456_123456_123.xml matches ".xml".
bool IsCacheName(const QString& path, const QString& extension)
{
    static const QRegularExpression name(R"(^\d{6}_\d{6}_\d{3}(\.\w+)?$)");
    const QString file = QFileInfo(path).fileName();
    return name.match(file).hasMatch() && file.endsWith(extension);
}

// Starts lighttpd and writes the list of the given feeds (paths on it).
std::unique_ptr<TRSSForm> ReaderOn(const LighttpdServer& server, const Folders& folders, const QStringList& paths)
{
    QList<QStringList> feeds;
    // Entries already starting with http, such as the slow peer's URL, are kept; the rest are
    // paths on this lighttpd.
    for (const QString& path : paths)
        feeds.append({path.startsWith("http") ? path : server.Url(path)});
    WriteFile(QDir(folders.Config).filePath(kFeedListFileName), ListFile(feeds));
    return MakeReader();
}

void Select(TRSSForm& reader, int index)
{
    reader.tw->setCurrentItem(reader.tw->topLevelItem(index));
}

}  // namespace

// A first download caches the feed and its picture under cache names; Fetch all then gets 304 for
// it, keeps both files and marks it read.
TEST(RSSFormLighttpd, FetchCachesFeedAndPictureThenAnUnchangedFeedIsKeptAndRead)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/feeds/log.xml", Rss2Feed("Station log", server.Url("/img/logo.png")), kModified));
    ASSERT_TRUE(server.Put("/img/logo.png", PngPicture(40, 20), kModified));
    ASSERT_TRUE(server.Put("/feeds/second.xml", Rss2Feed("Second", ""), kModified));
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {"/feeds/log.xml", "/feeds/second.xml"});

    Select(*reader, 0);
    reader->DownloadFeedClick();
    const QStringList lines = MemoLines(*reader);
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines.mid(0, 3), QStringList({kPicture, "Station log", "http://station.example.org/"}));
    TFeedInfo* feed = reader->RecordOf(reader->tw->topLevelItem(0));
    EXPECT_TRUE(IsCacheName(feed->DocFile, ".xml")) << feed->DocFile.toStdString();
    EXPECT_TRUE(IsCacheName(feed->ImageFile, ".png")) << feed->ImageFile.toStdString();
    EXPECT_EQ(feed->DocLastModified, kModifiedLine);
    // Exactly two files means no download was left beside the cached document and picture.
    EXPECT_EQ(CacheFiles(folders).size(), 2) << "the two cache files, no download left: "
                                             << CacheFiles(folders).join(' ').toStdString();
    EXPECT_EQ(ChildTexts(reader->tw->topLevelItem(0)),
              QStringList({"Link: http://station.example.org/", "Stories: 2", kModifiedLine}));
    EXPECT_EQ(reader->twGetImageIndex(reader->tw->topLevelItem(0)), 1);

    const QString cachedDoc = feed->DocFile;
    const QString cachedPicture = feed->ImageFile;
    // Fetch all walks every feed, so the second feed is fetched and shown last.
    reader->Fetchall1Click();
    EXPECT_EQ(feed->DocFile, cachedDoc) << "304: the cached document stays";
    EXPECT_EQ(feed->ImageFile, cachedPicture);
    EXPECT_TRUE(QFileInfo::exists(cachedDoc));
    EXPECT_TRUE(feed->Flags & TFeedInfo::Read) << "unchanged since it was read";
    EXPECT_EQ(ChildTexts(reader->tw->topLevelItem(0)),
              QStringList({"Link: http://station.example.org/", "Stories: 0", kModifiedLine}))
        << "Fetch all only scans";
    EXPECT_EQ(MemoLines(*reader).value(1), "Second") << "the last feed is shown";
    // The third file is the second feed's document; it has no picture URL, so it adds nothing
    // more.
    EXPECT_EQ(CacheFiles(folders).size(), 3);
}

// A 404 and a refused connection each show the three-line failure in the memo while the earlier
// cached document stays and no error page is kept.
TEST(RSSFormLighttpd, FailedDownloadsSayWhatAndWhyAndKeepTheCache)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/feeds/log.xml", Rss2Feed("Station log", ""), kModified));
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {"/feeds/log.xml", "/feeds/other.xml"});
    Select(*reader, 0);
    reader->DownloadFeedClick();
    TFeedInfo* feed = reader->RecordOf(reader->tw->topLevelItem(0));
    const QString cached = feed->DocFile;
    ASSERT_TRUE(QFileInfo::exists(cached));

    // One URL is missing on lighttpd, the other points at a port with no listener.
    const QString urls[] = {server.Url("/feeds/missing.xml"),
                            QString("http://127.0.0.1:%1/feed.xml").arg(nettest::UnusedPort())};
    for (const QString& url : urls) {
        feed->URL = url;
        reader->DownloadFeedClick();
        const QStringList lines = MemoLines(*reader);
        ASSERT_EQ(lines.size(), 3) << url.toStdString() << ": " << lines.join('|').toStdString();
        EXPECT_EQ(lines[0], "Download failed !");
        EXPECT_EQ(lines[1], "URL: " + url);
        // The reason line must say more than its label.
        EXPECT_GT(lines[2].size(), QString("Reason: ").size()) << lines[2].toStdString();
        EXPECT_EQ(feed->DocFile, cached);
        EXPECT_TRUE(QFileInfo::exists(cached));
        EXPECT_EQ(CacheFiles(folders), QStringList({QFileInfo(cached).fileName()})) << "no error page kept";
    }
}

// The missing first feed gets no document, the second is still fetched and shown, and the toolbar
// and receive button are enabled again afterwards.
TEST(RSSFormLighttpd, FetchAllGoesOnAfterAFailedFeed)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/feeds/log.xml", Rss2Feed("Station log", ""), kModified));
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {"/feeds/missing.xml", "/feeds/log.xml"});
    reader->Fetchall1Click();
    EXPECT_TRUE(reader->RecordOf(reader->tw->topLevelItem(0))->DocFile.isEmpty());
    const TFeedInfo* fetched = reader->RecordOf(reader->tw->topLevelItem(1));
    EXPECT_TRUE(IsCacheName(fetched->DocFile, ".xml")) << fetched->DocFile.toStdString();
    EXPECT_EQ(MemoLines(*reader).value(1), "Station log");
    EXPECT_TRUE(reader->ToolBar1->isEnabled() && reader->ReceiveToolButton->isEnabled()) << "enabled again";
}

// Four feeds fail or succeed in different ways: only the wrong document type and the parse failure
// open boxes, the 404 does not, and selecting each feed shows why it failed; only the good feed is
// cached.
TEST(RSSFormLighttpd, AfterFetchAllEachFailedFeedSaysWhyItFailed)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/log.xml", Rss2Feed("Station log", ""), kModified));
    ASSERT_TRUE(server.Put("/atom.xml", "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"/>\n"));
    ASSERT_TRUE(server.Put("/broken.xml", "this is no XML"));
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {"/missing.xml", "/atom.xml", "/broken.xml", "/log.xml"});
    ModalCatcher boxes;
    reader->Fetchall1Click();
    EXPECT_EQ(boxes.Captions, QStringList({"Error: Invalid document type!", "Error: Failed to parse file!"}));
    EXPECT_EQ(boxes.Texts.value(1), server.Url("/broken.xml"));

    Select(*reader, 0);
    const QStringList missing = MemoLines(*reader);
    ASSERT_EQ(missing.size(), 3) << missing.join('|').toStdString();
    EXPECT_EQ(missing.mid(0, 2), QStringList({"Download failed !", "URL: " + server.Url("/missing.xml")}));
    EXPECT_EQ(missing[2], "Reason: Not Found");
    Select(*reader, 1);
    EXPECT_EQ(MemoLines(*reader), QStringList({"Invalid RSS Feed!", "URL: " + server.Url("/atom.xml")}));
    Select(*reader, 2);
    EXPECT_EQ(MemoLines(*reader), QStringList({"Failed to parse file!", "URL: " + server.Url("/broken.xml")}));
    Select(*reader, 3);
    EXPECT_EQ(MemoLines(*reader).value(1), "Station log");
    EXPECT_EQ(CacheFiles(folders).size(), 1) << CacheFiles(folders).join(' ').toStdString();
}

// An Atom document opens one box, is not cached and leaves no DocFile; an RSS feed whose picture
// is no image is shown without it, its picture file deleted and no box opened.
TEST(RSSFormLighttpd, DocumentThatIsNoFeedIsDroppedAndABrokenPictureLeftOut)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/atom.xml", "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\">"
                                        "<title>Atom</title></feed>\n"));
    ASSERT_TRUE(server.Put("/broken.xml", Rss2Feed("Broken picture", server.Url("/img/broken.png"))));
    ASSERT_TRUE(server.Put("/img/broken.png", "this is no picture"));
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {"/atom.xml", "/broken.xml"});

    ModalCatcher boxes;
    Select(*reader, 0);
    reader->DownloadFeedClick();
    EXPECT_EQ(boxes.Captions, QStringList({"Error: Invalid document type!"}));
    EXPECT_EQ(MemoLines(*reader).mid(1), QStringList({"", "Invalid RSS Feed!", "URL: " + server.Url("/atom.xml")}));
    EXPECT_TRUE(reader->RecordOf(reader->tw->topLevelItem(0))->DocFile.isEmpty());
    EXPECT_TRUE(CacheFiles(folders).isEmpty()) << CacheFiles(folders).join(' ').toStdString();

    Select(*reader, 1);
    reader->DownloadFeedClick();
    const TFeedInfo* feed = reader->RecordOf(reader->tw->topLevelItem(1));
    EXPECT_EQ(MemoLines(*reader).mid(0, 2), QStringList({"", "Broken picture"})) << "shown without picture";
    EXPECT_TRUE(feed->ImageFile.isEmpty());
    EXPECT_FALSE(feed->Flags & TFeedInfo::ImageKnown);
    EXPECT_EQ(CacheFiles(folders), QStringList({QFileInfo(feed->DocFile).fileName()})) << "the picture is deleted";
    EXPECT_EQ(boxes.Captions.size(), 1) << "a broken picture shows no box";
}

namespace {

// Sends the header and half of a feed, then waits for release (at most
// 20 s) before the rest.
class SlowFeedPeer {
public:
    // Serve is given to TcpPeer as the handler of each connection; released_ and waiting_ are
    // atomics because they are shared between Serve and the test.
    explicit SlowFeedPeer(int sessions = 1)
        : peer_([this](int fd) { Serve(fd); }, sessions)
    {
    }
    // Releasing on destruction ends a Serve still waiting, so it stops polling before the peer
    // goes away.
    ~SlowFeedPeer() { Release(); }
    QString Url() const { return QString("http://127.0.0.1:%1/slow.xml").arg(peer_.Port()); }
    void Release() { released_ = true; }
    bool Waiting() const { return waiting_; }

private:
    // Reads the request up to its blank line, then announces the full Content-Length but sends
    // only the first half of the body, so the client keeps waiting for the rest; a 300-byte body
    // goes out as 150 bytes, then 150 more after release.
    void Serve(int fd)
    {
        nettest::ReadUntil(fd, "\r\n\r\n");
        const QByteArray body = Rss2Feed("Slow feed", "");
        nettest::WriteAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body.left(body.size() / 2));
        waiting_ = true;
        // 2000 polls of 10 ms bound the wait at about 20 s when nobody releases.
        for (int i = 0; i < 2000 && !released_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        nettest::WriteAll(fd, body.mid(body.size() / 2));
    }

    std::atomic<bool> released_{false};
    std::atomic<bool> waiting_{false};
    nettest::TcpPeer peer_;
};

// Runs act once the peer holds the download half-way.
void WhenHalfWay(QObject* owner, const SlowFeedPeer& peer, std::function<void()> act)
{
    // The timer belongs to owner and polls every 20 ms; it stops and is deleted before act runs,
    // so act runs once, and the captured peer must outlive it.
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &peer, act] {
        if (!peer.Waiting())
            return;
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

}  // namespace

// Deleting and adding a feed while its download is held half-way hides the feed at once, but
// removes it and its cached document only after the fetch ends.
TEST(RSSFormLighttpd, DeleteDuringAFetchWaitsForItsEnd)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/second.xml", Rss2Feed("Second", ""), kModified));
    SlowFeedPeer slow;
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {slow.Url(), "/second.xml"});
    Select(*reader, 0);
    QStringList seenDuring;
    WhenHalfWay(reader.get(), slow, [&] {
        reader->DelFeedToolButtonClick();
        reader->AddFeedToolButtonClick();
        seenDuring = TopLevelTexts(*reader);
        slow.Release();
    });
    // This call returns only after the download ends, which needs the release done inside act, so
    // the timer is set up first.
    reader->DownloadFeedClick();
    EXPECT_EQ(seenDuring, QStringList({server.Url("/second.xml"), kPlaceholderFeedURL})) << "hidden at once";
    EXPECT_EQ(TopLevelTexts(*reader), QStringList({server.Url("/second.xml"), kPlaceholderFeedURL}));
    EXPECT_EQ(reader->tw->topLevelItemCount(), 2) << "deleted once the fetch was over";
    EXPECT_TRUE(CacheFiles(folders).isEmpty()) << "the deleted feed's document went with it: "
                                               << CacheFiles(folders).join(' ').toStdString();
    EXPECT_EQ(reader->Feed, nullptr);
}

// Closing the window while Fetch all is held half-way aborts that download, skips the next feed,
// caches nothing and still saves the feed list.
TEST(RSSFormLighttpd, ClosingDuringFetchAllEndsItAndSavesTheList)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/second.xml", Rss2Feed("Second", ""), kModified));
    SlowFeedPeer slow;
    const Folders folders = MakeFolders();
    auto reader = ReaderOn(server, folders, {slow.Url(), "/second.xml"});
    reader->show();
    WhenHalfWay(reader.get(), slow, [&] { reader->close(); });
    reader->Fetchall1Click();  // the peer is released only afterwards
    slow.Release();
    EXPECT_FALSE(reader->isVisible());
    EXPECT_EQ(MemoLines(*reader).value(0), "Download failed !") << "the download was aborted";
    EXPECT_TRUE(reader->RecordOf(reader->tw->topLevelItem(1))->DocFile.isEmpty()) << "the next feed was not fetched";
    EXPECT_TRUE(CacheFiles(folders).isEmpty());
    const QByteArray saved = ReadFile(QDir(folders.Config).filePath(kFeedListFileName));
    // Both feeds are saved in order, each as a [Feed-N] section whose first line is its URL.
    EXPECT_TRUE(saved.contains("[Feed-0]\n" + slow.Url().toUtf8() + "\n"));
    EXPECT_TRUE(saved.contains("[Feed-1]\n" + server.Url("/second.xml").toUtf8() + "\n"));
}
