// What the element-set dialog makes of a row's replies, against lighttpd on
// loopback: the last reply of a request is the row's result (Basic
// authentication), a newer file later in the run wins, a whole document
// without element sets keeps the last good copy and its date, and a run in
// which every row failed says so in a box. The row's date is the reply's own
// Last-Modified field however a scripted server writes it; an error reply
// fails the row whatever its status line's phrase.
#include "peers/LighttpdServer.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"
#include "tracking/ui/KeplerDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <atomic>
#include <gtest/gtest.h>

using namespace trackingfixtures;

namespace {

const char kOlderFile[] = "tle/weather-2017-05-02.txt";
const QDateTime kWeatherTime(QDate(2021, 10, 31), QTime(12, 0, 0), Qt::UTC);

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class KeplerDlgReplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        weather = ReadAll(testenv::SharedDataPath(kElementFile));
        older = ReadAll(testenv::SharedDataPath(kOlderFile));
        if (weather.isEmpty() || older.isEmpty())
            SKIP_MISSING("missing " << kElementFile << " or " << kOlderFile);
        form = std::make_unique<TMainForm>();
    }
    void TearDown() override
    {
        if (form)
            form->close();
    }

    TKeplerDlg& Dialog() const { return *KeplerDlg; }
    QString Log() const { return Dialog().Memo->toPlainText(); }
    const TSatListItem* Listed(const QString& name) const
    {
        for (const TSatListItem& item : Dialog().Downloaded)
            if (item.Name == name)
                return &item;
        return nullptr;
    }
    // The boxes that opened after the main window's start.
    QStringList NewBoxes() const { return boxes.Texts.mid(startupBoxes); }

    QByteArray weather, older;
    peertest::LighttpdServer server;
    ModalCatcher boxes;
    std::unique_ptr<TMainForm> form;
    qsizetype startupBoxes = 0;
};

}  // namespace

TEST_F(KeplerDlgReplies, ASourceBehindBasicAuthenticationDownloads)
{
    peertest::LighttpdOptions options;
    options.protectedFolder = "/private/";
    START_LIGHTTPD(server, options);
    ASSERT_TRUE(server.Put("/private/weather.txt", weather, kWeatherTime));
    startupBoxes = boxes.Texts.size();
    const QString withUser = QString("http://%1:%2@127.0.0.1:%3/private/weather.txt")
                                 .arg(options.user, options.password)
                                 .arg(server.Port());
    Dialog().SetRows(TSourceKind::CurrentData, {{withUser, "N/A", "Weather", "Yes"}});
    Dialog().DownloadBtnClick();
    EXPECT_FALSE(Log().contains("Download failed !")) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Nr of satellites read : 53")) << Log().toStdString();
    EXPECT_NE(Listed("NOAA 19"), nullptr);
    EXPECT_EQ(Dialog().UrlGrid->item(0, 1)->text().toStdString(), "Sun, 31 Oct 2021 12:00:00 GMT");
    EXPECT_TRUE(ReadAll(form->Folders().GetKeplerDir() + "/weather.txt") == weather);
    EXPECT_TRUE(NewBoxes().isEmpty());

    // Refused credentials: the repeated request's 401 is the result.
    Dialog().Memo->clear();
    const QString wrong = QString("http://%1:wrong@127.0.0.1:%2/private/weather.txt").arg(options.user).arg(server.Port());
    Dialog().SetRows(TSourceKind::CurrentData, {{wrong, "N/A", "Weather", "Yes"}});
    Dialog().DownloadBtnClick();
    EXPECT_EQ(Log().count("Download failed !"), 1) << Log().toStdString();
    EXPECT_TRUE(Log().contains("Reason: Unauthorized")) << Log().toStdString();
}

TEST_F(KeplerDlgReplies, TheRowsDateIsItsOwnFieldsHoweverTheServerWritesIt)
{
    const QByteArray date = "Sun, 31 Oct 2021 12:00:00 GMT";
    struct Case {
        const char* name;
        QByteArray fields;
    };
    const Case cases[] = {
        {"in lower case", "last-modified: " + date + "\r\n"},
        {"named by another field after it", "Last-Modified: " + date + "\r\nAccess-Control-Expose-Headers: Last-Modified\r\n"},
        {"a longer field's name after it", "Last-Modified: " + date + "\r\nX-Last-Modified-By: editor\r\n"},
        {"without a blank after the colon", "Last-Modified:" + date + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nettest::ScriptedSite site([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" + c.fields +
                   "Content-Length: " + QByteArray::number(weather.size()) + "\r\n\r\n" + weather;
        });
        Dialog().Memo->clear();
        Dialog().SetRows(TSourceKind::CurrentData, {{site.Origin() + "/weather.txt", "N/A", "Weather", "Yes"}});
        Dialog().DownloadBtnClick();
        EXPECT_FALSE(Log().contains("Download failed !")) << Log().toStdString();
        EXPECT_EQ(Dialog().UrlGrid->item(0, 1)->text().toStdString(), date.toStdString())
            << "the date the next run sends back";
        EXPECT_TRUE(Log().contains("Last-Modified: " + date + "\n")) << Log().toStdString();
        EXPECT_TRUE(Log().contains(QString("Content-Length: %1 bytes\n").arg(weather.size()))) << Log().toStdString();
    }
}

TEST_F(KeplerDlgReplies, ANewerFileLaterInTheRunWins)
{
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/2017/weather.txt", older));
    ASSERT_TRUE(server.Put("/2021/weather.txt", weather));
    // Older first, then newer; and a second run with the older one alone.
    Dialog().SetRows(TSourceKind::CurrentData, {{server.Url("/2017/weather.txt"), "N/A", "Weather", "Yes"},
                                                 {server.Url("/2021/weather.txt"), "N/A", "Weather", "Yes"}});
    Dialog().DownloadBtnClick();
    ASSERT_NE(Listed("NOAA 19"), nullptr);
    EXPECT_EQ(QByteArray(Listed("NOAA 19")->Sat->Line1).mid(18, 2), "21") << Log().toStdString();
    Dialog().SetRows(TSourceKind::CurrentData, {{server.Url("/2017/weather.txt"), "N/A", "Weather", "Yes"}});
    Dialog().DownloadBtnClick();
    EXPECT_EQ(QByteArray(Listed("NOAA 19")->Sat->Line1).mid(18, 2), "21");
}

TEST_F(KeplerDlgReplies, ADocumentWithoutElementSetsKeepsTheLastGoodCopyAndItsDate)
{
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/weather.txt", weather, kWeatherTime));
    const QString copy = form->Folders().GetKeplerDir() + "/weather.txt";
    Dialog().SetRows(TSourceKind::CurrentData, {{server.Url("/weather.txt"), "N/A", "Weather", "Yes"}});
    Dialog().DownloadBtnClick();
    ASSERT_TRUE(ReadAll(copy) == weather) << Log().toStdString();
    const QString modified = Dialog().UrlGrid->item(0, 1)->text();

    // Later, the server answers 200 with a page, or with names only.
    const QByteArray pages[] = {"<html><body>Service moved</body></html>\n", "NOAA 15\nNOAA 18\nNOAA 19\n"};
    for (const QByteArray& page : pages) {
        ASSERT_TRUE(server.Put("/weather.txt", page, kWeatherTime.addDays(1)));
        Dialog().Memo->clear();
        Dialog().DownloadBtnClick();
        EXPECT_TRUE(Log().contains("holds no element set")) << Log().toStdString();
        EXPECT_TRUE(ReadAll(copy) == weather) << page.toStdString();
        EXPECT_EQ(Dialog().UrlGrid->item(0, 1)->text(), modified) << "the next run asks for what is newer than the good copy";
        EXPECT_TRUE(QFileInfo(copy).dir().entryList({"weather.txt.*"}, QDir::Files).isEmpty()) << "no temporary left";
    }
}

// After a good download the server answers with an error page that has a
// date of its own: the status decides, whatever the status line's phrase.
TEST_F(KeplerDlgReplies, AnErrorReplyFailsTheRowWhateverItsStatusLineSays)
{
    struct Case {
        const char* name;
        QByteArray statusLine;
        QByteArray firstDate;  // of the good download; none: the next request is unconditional
        QString reason;
    };
    const Case cases[] = {
        {"HTTP/1.0 without a phrase", "HTTP/1.0 404", "Sun, 31 Oct 2021 12:00:00 GMT",
         "The server answered with status 404."},
        {"HTTP/1.1 with an empty phrase", "HTTP/1.1 500 ", "Sun, 31 Oct 2021 12:00:00 GMT",
         "The server answered with status 500."},
        {"a refused log-in without a phrase", "HTTP/1.0 401", "Sun, 31 Oct 2021 12:00:00 GMT",
         "The server answered with status 401."},
        {"304 to a request that asked for no such thing", "HTTP/1.0 304 Not Modified", "", "Not Modified"},
    };
    const QString copy = form->Folders().GetKeplerDir() + "/weather.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> requests{0};
        nettest::ScriptedSite site([&](const QByteArray&) -> QByteArray {
            if (requests++ == 0)
                return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n" +
                       (c.firstDate.isEmpty() ? QByteArray() : "Last-Modified: " + c.firstDate + "\r\n") +
                       "Content-Length: " + QByteArray::number(weather.size()) + "\r\n\r\n" + weather;
            return c.statusLine + "\r\nLast-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\nContent-Type: text/plain\r\n"
                   "Content-Length: " + QByteArray::number(older.size()) + "\r\n\r\n" + older;
        });
        QFile::remove(copy);
        Dialog().SetRows(TSourceKind::CurrentData, {{site.Origin() + "/weather.txt", "N/A", "Weather", "Yes"}});
        Dialog().DownloadBtnClick();
        ASSERT_TRUE(ReadAll(copy) == weather) << Log().toStdString();
        const QString modified = Dialog().UrlGrid->item(0, 1)->text();
        startupBoxes = boxes.Texts.size();

        Dialog().Memo->clear();
        Dialog().DownloadBtnClick();
        EXPECT_EQ(requests, 2);
        EXPECT_TRUE(Log().contains("Download failed !\nReason: " + c.reason + "\n")) << Log().toStdString();
        EXPECT_TRUE(ReadAll(copy) == weather) << "the error page did not replace the copy";
        EXPECT_EQ(Dialog().UrlGrid->item(0, 1)->text(), modified) << "the date the next run sends back";
        ASSERT_EQ(NewBoxes().size(), 1);
        EXPECT_TRUE(NewBoxes().first().contains("/weather.txt: " + c.reason)) << NewBoxes().first().toStdString();
    }
}

TEST_F(KeplerDlgReplies, ARunInWhichEveryRowFailedSaysWhyAndWhereToChangeTheSources)
{
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put("/page.txt", "<html>no sets here</html>\n"));
    startupBoxes = boxes.Texts.size();
    Dialog().SetRows(TSourceKind::CurrentData, {{server.Url("/missing.txt"), "N/A", "", "Yes"},
                                                 {"http://127.0.0.1:1/refused.txt", "N/A", "", "Yes"},
                                                 {server.Url("/page.txt"), "N/A", "", "Yes"}});
    Dialog().DownloadBtnClick();
    ASSERT_EQ(NewBoxes().size(), 1) << Log().toStdString();
    const QString text = NewBoxes().first();
    EXPECT_EQ(boxes.Captions.last(), "Download failed!");
    for (const char* part : {"/missing.txt: Not Found", "refused.txt: ", "/page.txt: The document holds no element set",
                             "Current Data (Three Lines)", "Default URL's"})
        EXPECT_TRUE(text.contains(part)) << part << "\n" << text.toStdString();

    // One row that brings sets: no box.
    ASSERT_TRUE(server.Put("/weather.txt", weather));
    Dialog().SetRows(TSourceKind::CurrentData, {{server.Url("/missing.txt"), "N/A", "", "Yes"},
                                                 {server.Url("/weather.txt"), "N/A", "", "Yes"}});
    Dialog().DownloadBtnClick();
    EXPECT_EQ(NewBoxes().size(), 1);
}
