// A feed whose channel gives its picture before its title and link, as RSS
// 2.0 allows, fetched from a site on loopback directly and behind a
// relocation: it is scanned, shown under its own title, and its picture is
// fetched and put on top.
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "ui/RSSFormTestSupport.h"
#include "publishing/FeedList.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace nettest;
using namespace rsstest;

namespace {

QByteArray ImageFirstFeed(const QString& imageUrl)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
           "<image><url>" + imageUrl.toUtf8() + "</url><title>Station logo</title>"
           "<link>http://logo.example.org/</link></image>"
           "<title>Station log</title><link>http://station.example.org/</link>"
           "<description>Passes of the day</description>"
           "<item><title>NOAA 19 at 10:04</title></item>"
           "</channel></rss>\n";
}

}  // namespace

// The same feed is fetched directly and after a 301 relocation; each time the channel's own title
// must win over the picture's title, and the picture must be fetched and shown first with no box.
TEST(RSSFormImageFirst, AFeedWhosePictureComesBeforeItsTitleIsShownWithItsPicture)
{
    // Serves the same PNG for any request; its origin goes into the feed as the picture URL.
    ScriptedSite pictures([](const QByteArray&) { return DocumentReply(PngPicture(40, 20), "image/png"); });
    const QByteArray feedReply = DocumentReply(ImageFirstFeed(pictures.Origin() + "/img/logo.png"),
                                               "application/rss+xml");
    ScriptedSite direct([&](const QByteArray&) { return feedReply; });
    PageFirstSite relocated(PageFirst::Moved301, feedReply, "feed.xml", "feed.xml");
    struct Case {
        const char* name;
        QString url;
    };
    const Case cases[] = {
        {"served directly", direct.Origin() + "/feed.xml"},
        {"behind a relocation", relocated.StartUrl()},
    };
    for (const Case& c : cases) {
        const Folders folders = MakeFolders();
        QDir cache(folders.Cache);
        // Emptying the cache forces the picture to be fetched again for each case, which the count
        // of two picture requests at the end checks.
        for (const QString& name : cache.entryList(QDir::Files))
            cache.remove(name);
        ASSERT_TRUE(WriteFile(QDir(folders.Config).filePath(kFeedListFileName), ListFile({{c.url}})));
        auto reader = MakeReader();
        reader->tw->setCurrentItem(reader->tw->topLevelItem(0));
        ModalCatcher boxes;

        reader->DownloadFeedClick();

        const TFeedInfo* feed = reader->RecordOf(reader->tw->topLevelItem(0));
        ASSERT_NE(feed, nullptr) << c.name;
        EXPECT_TRUE(feed->FetchFailure.isEmpty()) << c.name << ": " << feed->FetchFailure.join('|').toStdString();
        EXPECT_EQ(feed->Title, "Station log") << c.name;
        EXPECT_TRUE(QFileInfo::exists(feed->ImageFile)) << c.name << ": the picture was not fetched";
        const QStringList lines = MemoLines(*reader);
        // The memo begins with the picture's placeholder character, then the channel title and
        // link.
        EXPECT_EQ(lines.mid(0, 3), QStringList({QString(QChar::ObjectReplacementCharacter), "Station log",
                                                "http://station.example.org/"}))
            << c.name << ": " << lines.join('|').toStdString();
        EXPECT_TRUE(boxes.Captions.isEmpty()) << c.name << ": " << boxes.Captions.join('|').toStdString();
    }
    EXPECT_EQ(pictures.Requests().size(), 2);
}
