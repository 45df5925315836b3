// Whole days of the web log: passes logged one after another, a new day, a
// restart of the program, "Add to existing"; the page and the feed checked
// by xmllint, libxml2 and headless Chromium.
#include "LogTestSupport.h"
#include "platform/SystemTime.h"
#include "publishing/DailyLogFiles.h"
#include "shell/RegistryHelpers.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <QSet>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace logtest;

namespace {

// One run of the log for pass n, as a new logger (as after a restart).
bool LogPass(Station& station, const TSetting& settings, int n, QStringList* messages = nullptr,
             const QString& stationName = "Testville")
{
    // A fresh TLogger for every pass means nothing is carried over in memory; a run continues only
    // from the files already on disk.
    TLogger logger(settings, station.Source(Noaa18Pass(n, stationName)), nullptr);
    const bool ok = logger.WriteLog(true);
    if (messages)
        *messages = logger.Messages;
    return ok;
}

QStringList ImageFiles(const QString& sub = "images")
{
    // Sorted by name, so the zero-padded numbers come out in numeric order.
    return QDir(DailyDir() + "/" + sub).entryList(QDir::Files, QDir::Name);
}

// The anchors of the page's entries in document order.
QStringList Anchors(const QString& page)
{
    QStringList out;
    // Only three-digit anchors are collected, which skips the page's other anchors such as logtop.
    for (const auto& m : QRegularExpression("<a name=\"(\\d{3})\"></a>").globalMatch(page))
        out << m.captured(1);
    return out;
}

QStringList LinkTargets(const QString& page)
{
    QStringList out;
    for (const auto& m : QRegularExpression("<li><a href=\"#(\\d{3})\">").globalMatch(page))
        out << m.captured(1);
    return out;
}

void ExpectRfc822(const QString& text)
{
    TDateTime when = 0;
    // The text must parse, and formatting the parsed time again must give back exactly the same
    // text.
    ASSERT_TRUE(ParseLastModified(text, when)) << text.toStdString();
    EXPECT_EQ(FormatRFC822Date(when), text) << "a date of the RFC 822 form, English names";
    // TDateTime counts in days, so the difference times 86400 is in seconds; it must be under 600
    // seconds, i.e. ten minutes.
    EXPECT_LT(std::abs(when - NowUTC()) * 86400.0, 600.0) << "written now, in UTC";
}

class DailyLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This version string is what appears later in the page's "Document built with" line.
        WriteRegistryString("APT", "VersionStr", "Orvanta 0.9 test");
        FillEngine(station.engine);
        station.renderer.lutFiles[3] = WriteLookUpTable(LogDir() + "/../config/lut/fc.png");
    }
    Station station;
    QString page() const { return DailyDir() + "/index.html"; }
    QString feed() const { return DailyDir() + "/daily_apt_blog.xml"; }
};

}  // namespace

TEST_F(DailyLog, ThreePassesOfADayMakeOnePageAndOneFeedNewestFirst)
{
    // Four products per pass, so three passes make the twelve images checked below.
    const TSetting settings = LogSettings({0, 1, 2, 6});
    for (int n = 0; n < 3; ++n) {
        QStringList messages;
        ASSERT_TRUE(LogPass(station, settings, n, &messages)) << messages.join('|').toStdString();
        EXPECT_TRUE(messages.isEmpty()) << "a successful run reports nothing";
    }
    const QString html = ReadText(page());
    // The page keeps its entry count in an HTML comment headed [index]; later runs read it back to
    // continue the page.
    EXPECT_TRUE(html.contains("<!--\n[index]\n3\n-->\n"));
    EXPECT_EQ(Anchors(html), QStringList({"003", "002", "001"})) << "the new entry first, then the older ones";
    EXPECT_EQ(LinkTargets(html), QStringList({"003", "002", "001"}));
    EXPECT_EQ(html.count("<div class=\"mainbox\">"), 3);
    // The newest entry carries the log's title instead of a satellite heading, which is why two
    // entries have a Top link and a heading.
    EXPECT_EQ(html.count("<h1>The Daily APT Log</h1>"), 1) << "only the newest entry has the log's title";
    // Entry 002 got its heading in this run, entry 001 in the run before.
    EXPECT_EQ(html.count("href=\"#logtop\">Top</a>"), 2);
    EXPECT_EQ(html.count("<h1>NOAA 18 APT 137.9125 MHz</h1></div>"), 2);
    EXPECT_TRUE(html.endsWith("</body>\n</html>"));
    EXPECT_EQ(html.count("charset=UTF-8"), 1) << "the page declares the encoding it is written in";

    // Twelve images numbered without a gap, each with its thumbnail.
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected << QString("img_%1.jpg").arg(i, 3, 10, QChar('0'));
    EXPECT_EQ(ImageFiles(), expected);
    EXPECT_EQ(ImageFiles("images/thumbs"), expected);
    // img_011 is the fourth product of the third pass, the last image written.
    EXPECT_TRUE(html.contains("popUp('images/img_011.jpg','NOAA 18 IR Brightness temperatures (ch 4)')"));
    EXPECT_TRUE(html.contains("<img src=\"images/thumbs/img_000.jpg\""));

    EXPECT_EQ(HtmlLint(page()), QString()) << "the page parses as HTML without an error";
    // A visitor's link leads to the station's own log or to the validators,
    // never to a host or address the program made up.
    EXPECT_TRUE(html.contains("Document built with Orvanta 0.9 test\n"));
    EXPECT_FALSE(html.contains("mailto:"));
    const QRegularExpression absoluteLink("href=\"((?:[a-z]+://|mailto:)[^\"]*)\"");
    // Every absolute link, including mailto, must start with the configured log address plus a
    // slash or point at the W3C validator.
    for (auto link = absoluteLink.globalMatch(html); link.hasNext();) {
        const QString target = link.next().captured(1);
        EXPECT_TRUE(target.startsWith(settings.LogURL + "/") || target.startsWith("https://validator.w3.org/"))
            << target.toStdString();
    }
    EXPECT_EQ(XmlLint(feed()), QString());
    std::vector<FeedItem> items;
    QString channelTitle, imageUrl;
    ASSERT_TRUE(ReadFeed(feed(), items, channelTitle, imageUrl));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(channelTitle, "Testville APT");
    EXPECT_EQ(imageUrl, "http://apt.example.org/logs/daily/images/thumbs/img_011.jpg") << "the IR product's thumb";
    // Listed newest first to match the feed's item order, which is also why item i links to entry
    // 3 - i.
    const TSat passes[] = {Noaa18Pass(2), Noaa18Pass(1), Noaa18Pass(0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].link, QString("http://apt.example.org/logs/daily/index.html#00%1").arg(3 - i));
        EXPECT_TRUE(items[i].description.startsWith(passes[i].GetPassDescription(0) + ". Maximum elevation was "))
            << items[i].description.toStdString();
        EXPECT_TRUE(items[i].title.startsWith("Images from NOAA 18 at "));
        ExpectRfc822(items[i].pubDate);
    }
    // The closing tags must appear exactly once and at the end, so adding items to the feed does
    // not duplicate the channel's end.
    EXPECT_EQ(ReadText(feed()).count("  </channel>\n</rss>\n"), 1);
    EXPECT_TRUE(ReadText(feed()).endsWith("  </channel>\n</rss>\n"));

    QString reason;
    const QImage shot = Screenshot(page(), reason);
    // Without a headless browser the pixel checks cannot run, so the test is skipped with the
    // reason given.
    if (shot.isNull())
        SKIP_MISSING(reason.toStdString());
    // Not blank: the style sheet's background and the gradients of the
    // thumbnails both show.
    QSet<QRgb> colours;
    // Every second pixel in each direction is sampled, and the alpha byte is masked off before
    // counting colours.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            colours.insert(shot.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.contains(0xE7E2D6)) << "the page background";
    EXPECT_GT(colours.size(), 500) << "thumbnails and text rendered";
    // The shot is saved as last-page.png, one folder above the program's.
    shot.save(testenv::ProgramDir() + "../last-page.png");
}

TEST_F(DailyLog, FirstRunOfANewDayStartsPageFeedAndNumberingAnew)
{
    const TSetting settings = LogSettings({0, 2});
    ASSERT_TRUE(LogPass(station, settings, 0));
    ASSERT_TRUE(LogPass(station, settings, 1));
    // The QFile is a temporary, so the empty upload list is created and closed within this
    // statement.
    QFile(DailyDir() + "/upload.txt").open(QIODevice::WriteOnly);
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const QString& name : {QString("index.html"), QString("daily_apt_blog.xml")})
        SetModified(DailyDir() + "/" + name, yesterday);
    for (const QString& name : ImageFiles()) {
        SetModified(DailyDir() + "/images/" + name, yesterday);
        SetModified(DailyDir() + "/images/thumbs/" + name, yesterday);
    }

    ASSERT_TRUE(LogPass(station, settings, 2));
    const QString html = ReadText(page());
    // The third pass starts the count at 1, its images are numbered from 000 again, and the upload
    // list of the earlier day is removed.
    EXPECT_TRUE(html.contains("<!--\n[index]\n1\n-->\n"));
    EXPECT_EQ(Anchors(html), QStringList({"001"}));
    EXPECT_EQ(LinkTargets(html), QStringList({"001"}));
    EXPECT_EQ(ImageFiles(), QStringList({"img_000.jpg", "img_001.jpg"})) << "yesterday's images are gone";
    EXPECT_EQ(ImageFiles("images/thumbs"), QStringList({"img_000.jpg", "img_001.jpg"}));
    EXPECT_FALSE(QFile::exists(DailyDir() + "/upload.txt")) << "yesterday's pending uploads are dropped";
    std::vector<FeedItem> items;
    QString title, image;
    ASSERT_TRUE(ReadFeed(feed(), items, title, image));
    EXPECT_EQ(items.size(), 1u);
    EXPECT_EQ(HtmlLint(page()), QString());
}

TEST_F(DailyLog, TheDayIsThatOfTheProgramsClockAcrossMidnight)
{
    // A simulated day far from the machine's date: what counts is the
    // program's clock, for the files' dates as for today.
    QDateTime now(QDate(2021, 10, 31), QTime(23, 50), Qt::LocalTime);
    // The lambda captures now by reference, so later changes to now move the program's clock
    // without setting a new source.
    systime::SetClockSource([&now] { return now.toUTC(); });
    struct RealClockAgain {
        // The destructor puts the real clock back even when an ASSERT leaves the test early.
        ~RealClockAgain() { systime::SetClockSource({}); }
    } realClockAgain;
    const TSetting settings = LogSettings({0, 2});
    ASSERT_TRUE(LogPass(station, settings, 0));
    QFile(DailyDir() + "/upload.txt").open(QIODevice::WriteOnly);
    ASSERT_TRUE(LogPass(station, settings, 1));
    EXPECT_EQ(Anchors(ReadText(page())), QStringList({"002", "001"})) << "the second pass continues the day";
    EXPECT_EQ(ImageFiles().size(), 4);

    // 23:50 plus 20 minutes is 00:10 on the next day, so this pass falls on a new day.
    now = now.addSecs(20 * 60);
    ASSERT_TRUE(LogPass(station, settings, 2));
    EXPECT_EQ(Anchors(ReadText(page())), QStringList({"001"})) << "after midnight a new page";
    EXPECT_EQ(ImageFiles(), QStringList({"img_000.jpg", "img_001.jpg"}));
    EXPECT_FALSE(QFile::exists(DailyDir() + "/upload.txt")) << "the list of the day before is given up";
}

TEST_F(DailyLog, TodaysPendingUploadsOutliveAPageOrFeedThatCannotBeContinued)
{
    // Rewrites the file with every occurrence of from replaced by to, damaging a page or feed in
    // place.
    const auto replaceIn = [](const QString& path, const QString& from, const QString& to) {
        QString text = ReadText(path);
        text.replace(from, to);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    };
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool listKept;
        int entries;  // the page's count after the run
    };
    // Damage that leaves the page unreadable restarts it at 1 entry; damage to the feed alone
    // leaves the page continued at 2. Only the case with yesterday's list drops it.
    const Case cases[] = {
        {"page without its entry count", [&] { replaceIn(page(), "[index]", "[other]"); }, true, 1},
        {"page counting more entries than an int holds",
         [&] { replaceIn(page(), "[index]\n1\n", "[index]\n2147483647\n"); }, true, 1},
        {"feed missing", [&] { QFile::remove(feed()); }, true, 2},
        {"feed without an item", [&] { replaceIn(feed(), "<item>", "<meti>"); }, true, 2},
        {"page and feed missing, list of yesterday",
         [&] {
             QFile::remove(page());
             QFile::remove(feed());
             SetModified(DailyDir() + "/upload.txt", QDateTime::currentDateTime().addDays(-1));
         },
         false, 1},
    };
    const TSetting settings = LogSettings({0, 2});
    const QByteArray pending = "img_000.jpg\nimg_001.jpg\n";
    for (const Case& c : cases) {
        // Each case begins from a newly started daily log, so no case inherits another's files.
        TLogger(settings, station.Source(Noaa18Pass(0)), nullptr).StartNewDailyLog();
        ASSERT_TRUE(LogPass(station, settings, 0)) << c.name;
        QFile list(DailyDir() + "/upload.txt");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The list is written after the first pass, replacing whatever that pass left, so its
        // exact contents are known.
        list.write(pending);
        list.close();
        c.damage();
        // This run's return value is not checked; each case is judged only by the page and list
        // left afterwards.
        LogPass(station, settings, 1);
        EXPECT_TRUE(ReadText(page()).contains(QString("<!--\n[index]\n%1\n-->\n").arg(c.entries))) << c.name;
        if (!c.listKept) {
            // exists() looks at the path again, so it sees a deletion made by the run.
            EXPECT_FALSE(list.exists()) << c.name << ": a list of an earlier day is given up";
            continue;
        }
        if (!list.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << c.name << ": today's pending uploads were deleted";
            continue;
        }
        EXPECT_EQ(list.readAll(), pending) << c.name;
        list.close();
    }
}

TEST_F(DailyLog, RunAfterARestartContinuesThePageAndTheNumbering)
{
    ASSERT_TRUE(LogPass(station, LogSettings({0, 1, 2, 6}), 0));
    // A run that skipped products earlier today left its highest number at 9.
    QFile::copy(DailyDir() + "/images/img_003.jpg", DailyDir() + "/images/img_009.jpg");
    QFile::copy(DailyDir() + "/images/thumbs/img_003.jpg", DailyDir() + "/images/thumbs/img_009.jpg");

    // The program starts again: new settings, a new engine, a new logger.
    Station restarted;
    FillEngine(restarted.engine);
    ASSERT_TRUE(LogPass(restarted, LogSettings({0, 2}), 1));
    const QString html = ReadText(page());
    EXPECT_TRUE(html.contains("<!--\n[index]\n2\n-->\n"));
    EXPECT_EQ(Anchors(html), QStringList({"002", "001"}));
    EXPECT_EQ(ImageFiles(), QStringList({"img_000.jpg", "img_001.jpg", "img_002.jpg", "img_003.jpg", "img_009.jpg",
                                         "img_010.jpg", "img_011.jpg"}));
    EXPECT_TRUE(html.contains("popUp('images/img_011.jpg'"));
    EXPECT_TRUE(html.contains("popUp('images/img_000.jpg'")) << "the first run's entry is still shown";
    std::vector<FeedItem> items;
    QString title, image;
    ASSERT_TRUE(ReadFeed(feed(), items, title, image));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].link.endsWith("#002"));
    EXPECT_TRUE(items[1].link.endsWith("#001"));
    EXPECT_EQ(image, "http://apt.example.org/logs/daily/images/thumbs/img_011.jpg")
        << "without a false-colour or IR product, the last product's thumb";
}

// A page and a feed that came back with other line ends (a transfer in text
// mode, an editor) are continued as with LF: every CR before the LF belongs
// to the line end, and what is written back has LF alone.
TEST_F(DailyLog, APageAndFeedWithAnyLineEndsAreContinued)
{
    const TSetting settings = LogSettings({0, 2});
    for (const char* eol : {"\n", "\r\n", "\r\r\n"}) {
        // eol[1] is a CR only for CR CR LF, and eol[0] is a CR for CR LF as well. For LF, eol[1]
        // is the terminating zero.
        SCOPED_TRACE(eol[1] == '\r' ? "CR CR LF" : eol[0] == '\r' ? "CR LF" : "LF");
        // The daily folder is removed each time round, so each line-end variant starts from
        // nothing.
        QDir(DailyDir()).removeRecursively();
        ASSERT_TRUE(LogPass(station, settings, 0));
        for (const QString& path : {page(), feed()}) {
            QString error;
            // Each LF of the page and the feed is replaced by the chosen line end before the next
            // run reads them back.
            ASSERT_TRUE(dailylog::WriteDailyFile(path, ReadText(path).toUtf8().replace("\n", eol), error)) << error.toStdString();
        }
        ASSERT_TRUE(LogPass(station, settings, 1));
        const QString html = ReadText(page());
        EXPECT_EQ(Anchors(html), QStringList({"002", "001"}));
        EXPECT_EQ(LinkTargets(html), QStringList({"002", "001"}));
        EXPECT_FALSE(html.contains('\r'));
        EXPECT_EQ(HtmlLint(page()), QString());
        std::vector<FeedItem> items;
        QString title, image;
        ASSERT_TRUE(ReadFeed(feed(), items, title, image));
        EXPECT_EQ(items.size(), 2u);
        EXPECT_FALSE(ReadText(feed()).contains('\r'));
    }
}

TEST_F(DailyLog, AddToExistingContinuesAnEarlierDayWithoutOverwritingItsImages)
{
    const TSetting settings = LogSettings({0, 2});
    ASSERT_TRUE(LogPass(station, settings, 0));
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    // All files under the daily folder, images and thumbnails included, are dated to yesterday.
    QDirIterator files(DailyDir(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        SetModified(files.next(), yesterday);
    const QByteArray firstImage = [] {
        QFile f(DailyDir() + "/images/img_000.jpg");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // TouchDailyLog lets the next run continue yesterday's page instead of starting a new day.
    TLogger(settings, station.Source(Noaa18Pass(1)), nullptr).TouchDailyLog();
    ASSERT_TRUE(LogPass(station, settings, 1));
    const QString html = ReadText(page());
    EXPECT_EQ(Anchors(html), QStringList({"002", "001"})) << "yesterday's page goes on";
    EXPECT_EQ(ImageFiles(), QStringList({"img_000.jpg", "img_001.jpg", "img_002.jpg", "img_003.jpg"}))
        << "numbered after the images the page still shows";
    QFile f(DailyDir() + "/images/img_000.jpg");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), firstImage) << "the old entry's image is not overwritten";
}

TEST_F(DailyLog, TextsFromOutsideAreEscapedForEveryPlaceTheyGo)
{
    TSetting settings = LogSettings({0, 2, 6});
    // The title tries to close the heading, open a comment, forge the [index] marker and inject a
    // script, all in one string.
    settings.BlogTitle = "</h1><!-- 1.0b -->\n[index]\n<script>alert('t')</script> & \"q\"";
    settings.LogURL = "http://apt.example.org/a \"b\" <c>'d'";
    settings.Email = "<ops>&\"me\"@example.org";
    // LogImages item 1 is the second product, so its name goes into the popUp title of each pass's
    // second image.
    static_cast<TLogImage*>(settings.LogImages.Get(1))->Name = "B'</a><script>x()</script>";
    station.renderer.lutFiles.clear();
    const QString hostileStation = "Hut <b>\"&'";
    // A satellite named in a downloaded element set.
    auto hostilePass = [&](int n) {
        TSat pass = Noaa18Pass(n, hostileStation);
        // The satellite name is overwritten with markup, quotes, an ampersand and a comment
        // opener, writing at most sizeof pass.Name - 1 bytes.
        std::strncpy(pass.Name, "<script>\"&'<!--", sizeof pass.Name - 1);
        return pass;
    };
    for (int n = 0; n < 2; ++n) {
        TLogger logger(settings, station.Source(hostilePass(n)), nullptr);
        ASSERT_TRUE(logger.WriteLog(true)) << logger.Messages.join('|').toStdString();
    }

    const QString html = ReadText(page());
    EXPECT_EQ(HtmlLint(page()), QString());
    EXPECT_EQ(html.count("<script"), 1) << "only the page's own script element";
    EXPECT_EQ(html.count("\n[index]\n"), 1) << "the title forged no marker";
    EXPECT_EQ(html.count("<!-- 1.0b -->"), 2);
    EXPECT_EQ(Anchors(html), QStringList({"002", "001"})) << "the page was read back correctly";
    const QStringList links = HtmlTexts(page(), "li");
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].startsWith("<script>\"&'<!-- APT 137.9125 MHz, ")) << links[0].toStdString();
    // HtmlTexts returns parsed text, so the literal characters appear here only if the page
    // escaped them correctly.
    EXPECT_TRUE(HtmlTexts(page(), "p").join('\n').contains("QTH: Hut <b>\"&'")) << "shown literally";
    EXPECT_TRUE(HtmlTexts(page(), "h1").contains("<script>\"&'<!-- APT 137.9125 MHz"));
    EXPECT_TRUE(html.contains("javascript:popUp('images/img_004.jpg','\\u003Cscript\\u003E\\u0022\\u0026\\u0027"
                              "\\u003C!-- B\\u0027\\u003C/a\\u003E"))
        << "a JavaScript string inside an attribute";
    // The address passed to the checker is fully percent-encoded, with the joining slash becoming
    // the trailing %2F.
    EXPECT_TRUE(html.contains("check.cgi?url=http%3A%2F%2Fapt.example.org%2Fa%20%22b%22%20%3Cc%3E%27d%27%2F"));

    EXPECT_EQ(XmlLint(feed()), QString());
    std::vector<FeedItem> items;
    QString title, image;
    ASSERT_TRUE(ReadFeed(feed(), items, title, image));
    // In the feed's title the newlines of the setting have become spaces.
    EXPECT_EQ(title, "</h1><!-- 1.0b --> [index] <script>alert('t')</script> & \"q\"");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].title.startsWith("Images from <script>\"&'<!-- at "));
    EXPECT_TRUE(items[0].link.startsWith("http://apt.example.org/a%20%22b%22%20%3Cc%3E%27d%27/daily/index.html#002"));
    EXPECT_TRUE(ReadText(feed()).contains("<managingEditor>&lt;ops&gt;&amp;&quot;me&quot;@example.org</managingEditor>"));
}

TEST_F(DailyLog, TheLogAddressIsJoinedWithOneSlashHoweverItEnds)
{
    struct Case {
        const char* name;
        const char* logUrl;
        const char* daily;  // what every link of the page and the feed starts with
    };
    // However many slashes the address ends with, exactly one is used before daily/. An empty
    // address gives links from the server's root.
    const Case cases[] = {
        {"no slash", "http://apt.example.org/logs", "http://apt.example.org/logs/daily/"},
        {"one slash", "http://apt.example.org/logs/", "http://apt.example.org/logs/daily/"},
        {"several slashes", "http://apt.example.org/logs///", "http://apt.example.org/logs/daily/"},
        {"the host alone", "http://apt.example.org/", "http://apt.example.org/daily/"},
        {"unset: from the server's root", "", "/daily/"},
    };
    for (const Case& c : cases) {
        QDir(DailyDir()).removeRecursively();
        TSetting settings = LogSettings({0, 6});
        settings.LogURL = c.logUrl;
        ASSERT_TRUE(LogPass(station, settings, 0)) << c.name;
        const QString daily = c.daily;
        const QString feedText = ReadText(feed());
        // The page link appears twice in the feed: once for the channel and once for its image.
        EXPECT_EQ(feedText.count("<link>" + daily + "index.html</link>"), 2) << c.name << ": the channel's and the image's";
        std::vector<FeedItem> items;
        QString title, imageUrl;
        ASSERT_TRUE(ReadFeed(feed(), items, title, imageUrl)) << c.name;
        ASSERT_EQ(items.size(), 1u) << c.name;
        EXPECT_EQ(items[0].link, daily + "index.html#001") << c.name;
        // Products 0 and 6 make images 000 and 001; the feed's image is the second one, 001.
        EXPECT_EQ(imageUrl, daily + "images/thumbs/img_001.jpg") << c.name;

        const QString html = ReadText(page());
        const QString feedUrl = daily + "daily_apt_blog.xml";
        EXPECT_EQ(html.count("href=\"" + feedUrl + "\""), 2) << c.name << ": the XML button and the feed's name";
        EXPECT_TRUE(html.contains("check.cgi?url=" + QString::fromLatin1(QUrl::toPercentEncoding(feedUrl)) + "\"")) << c.name;
        // A search for //daily catches a doubled slash in every case, including the empty address,
        // where it would give //daily/.
        EXPECT_FALSE(feedText.contains("//daily") || html.contains("//daily")) << c.name;
    }
}
