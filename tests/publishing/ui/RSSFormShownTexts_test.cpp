// What the feed reader shows and keeps beside its downloads: a feed's URL
// without its password in the tree, the reason of the feed chosen, the URL
// a failed fetch asked for, and the tree's width only once it was shown.
#include "RSSFormTestSupport.h"

#include "publishing/FeedList.h"
#include "shell/RegistryHelpers.h"
#include "support/ModalCatcher.h"

#include <QDir>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace rsstest;

TEST(RSSFormShownTexts, TheTreeShowsAFeedsUrlWithoutItsPassword)
{
    const Folders folders = MakeFolders();
    const QString secret = "http://reader:secret@127.0.0.1:1/a.xml";
    const QString shown = "http://reader@127.0.0.1:1/a.xml";
    const QString list = QDir(folders.Config).filePath(kFeedListFileName);
    ASSERT_TRUE(WriteFile(list, ListFile({{secret}, {"http://two.example.org/b.xml"}})));
    auto reader = MakeReader();  // as after a restart: never fetched, read from the list
    const QAbstractItemModel* model = reader->tw->model();
    EXPECT_EQ(TRSSForm::NodeCaption(model->index(0, 0)), shown);
    EXPECT_EQ(TRSSForm::NodeHint(model->index(0, 0)), shown);
    EXPECT_EQ(TRSSForm::NodeCaption(model->index(1, 0)), "http://two.example.org/b.xml");

    // A feed added and given a URL with a password, before any fetch.
    reader->AddFeedToolButtonClick();
    QTreeWidgetItem* added = reader->tw->currentItem();
    ASSERT_NE(added, nullptr);
    added->setText(0, "http://other:pass@news.example.org/c.xml");
    reader->twEdited(added);
    const QModelIndex addedIndex = model->index(reader->tw->indexOfTopLevelItem(added), 0);
    EXPECT_EQ(TRSSForm::NodeCaption(addedIndex), "http://other@news.example.org/c.xml");
    EXPECT_EQ(TRSSForm::NodeHint(addedIndex), "http://other@news.example.org/c.xml");

    // The editor and the saved list keep what the user typed.
    EXPECT_EQ(reader->tw->topLevelItem(0)->text(0), secret);
    reader->show();
    reader->close();
    EXPECT_TRUE(ReadFile(list).contains(secret.toUtf8()));
}

TEST(RSSFormShownTexts, AFeedThatCannotBeParsedSaysSoWhenChosenAfterAnother)
{
    const Folders folders = MakeFolders();
    const QString good = folders.Cache + "/201210_101010_001.xml";
    const QString broken = folders.Cache + "/201210_101010_002.xml";
    ASSERT_TRUE(WriteFile(good, Rss2Feed("Station log", "")));
    ASSERT_TRUE(WriteFile(broken, "this is no XML"));
    const QString brokenUrl = "http://reader:secret@127.0.0.1:1/broken.xml";
    ASSERT_TRUE(WriteFile(QDir(folders.Config).filePath(kFeedListFileName),
                          ListFile({{"http://one.example.org/feed.xml", "", "0", good},
                                    {brokenUrl, "", "0", broken}})));
    auto reader = MakeReader();
    reader->tw->setCurrentItem(reader->tw->topLevelItem(0));
    ASSERT_EQ(MemoLines(*reader).value(1), "Station log");

    ModalCatcher boxes;
    reader->tw->setCurrentItem(reader->tw->topLevelItem(1));
    EXPECT_EQ(boxes.Captions, QStringList({"Error: Failed to parse file!"}));
    EXPECT_EQ(MemoLines(*reader), QStringList({"Failed to parse file!", "URL: http://reader@127.0.0.1:1/broken.xml"}))
        << "not the stories of the feed chosen before";
}

TEST(RSSFormShownTexts, AnAddedFeedFetchedAtItsFirstAddressNamesIt)
{
    MakeFolders();
    auto reader = MakeReader();
    reader->HttpCli->IdleTimeoutMs = 5000;
    reader->AddFeedToolButtonClick();
    ModalCatcher boxes;
    reader->DownloadFeedClick();
    const QStringList lines = MemoLines(*reader);
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "Download failed !");
    EXPECT_EQ(lines[1], QString("URL: ") + kPlaceholderFeedURL);
    EXPECT_GT(lines[2].size(), QString("Reason: ").size()) << lines[2].toStdString();
}

TEST(RSSFormShownTexts, TheTreesWidthIsStoredOnlyWhenTheReaderWasShown)
{
    MakeFolders();
    WriteRegistryString("APT\\RSS", QString(), "1");
    WriteRegistryString("APT\\RSS", "twWidth", "321");
    MakeReader().reset();  // a session that never opened the reader
    EXPECT_EQ(ReadRegistryString("APT\\RSS", "twWidth"), "321");

    auto reader = MakeReader();
    reader->resize(758, 547);
    reader->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reader.get()));
    reader->Splitter1->setSizes({260, 758 - 260});
    const int chosen = reader->tw->width();
    reader->close();
    reader.reset();
    EXPECT_EQ(ReadRegistryString("APT\\RSS", "twWidth").toInt(), chosen);
}
