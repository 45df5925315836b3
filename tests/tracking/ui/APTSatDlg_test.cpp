// The active APT satellites dialog offscreen: downloading the status page
// from lighttpd on 127.0.0.1 (only when it changed, by the date of its own
// header field however a server writes it), keeping its copy safe from error
// pages whatever their status line says, short bodies and relocations,
// applying it to a real catalogue, and the grid's colours.
#include "orbit/Catalogue.h"
#include "orbit/Sat.h"
#include "peers/LighttpdServer.h"
#include "support/LoopbackPeer.h"
#include "support/ModalCatcher.h"
#include "support/PageFirstSite.h"
#include "support/TestEnv.h"
#include "tracking/ui/APTSatDlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

using namespace peertest;

// GoogleTest uses this PrintTo overload for QString, so a failing comparison prints the quoted
// text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// The page's modification time handed to the server; the label checks below compare it with the
// same instant written as a header date.
const QDateTime kModified(QDate(2017, 5, 2), QTime(10, 0, 0), Qt::UTC);
const char kPagePath[] = "/NOAASIS/ml/status.html";

// Returns empty bytes when the fixture cannot be opened, so a missing fixture shows up as a
// mismatch rather than a crash.
QByteArray Fixture(const QString& name)
{
    QFile f(testenv::FixturePath("statuspage/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Collects the Spacecraft column of GridRows in grid order; the tests use it both for the names
// and for counting rows.
QStringList Spacecraft(const TAPTSatDlg& dlg)
{
    QStringList names;
    for (const TStatusRow& row : dlg.GridRows())
        names << row.Spacecraft;
    return names;
}

// Each bench gives its dialog a fresh temporary ConfigDir; config is declared first, so the
// directory exists before the dialog is built and outlives it.
struct DialogBench {
    QTemporaryDir config;
    TAPTSatDlg dlg;
    DialogBench() { dlg.ConfigDir = config.path(); }
    // Names a file in that directory, by default the dialog's status copy.
    QString Copy(const QString& name = "status.html") const { return config.filePath(name); }
};

TEST(APTSatDlg, DownloadsOnlyWhenThePageChanged)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    ASSERT_TRUE(server.Put(kPagePath, Fixture("status.html"), kModified));
    DialogBench b;
    // The server asks for no credentials; those of the address are never shown.
    const QString shownURL = server.Url(kPagePath).replace("http://", "http://station@");
    // The dialog gets the address with a password, while shownURL keeps only the user part; the
    // up-to-date box below must show shownURL, so the password is never displayed.
    b.dlg.StatusURL = QString(shownURL).replace("station@", "station:secret@");
    // With no stored date the first click sends an unconditional request.
    ASSERT_EQ(b.dlg.LastModifiedLabel->text(), "N/A");

    b.dlg.CheckStatusBtn->click();
    // The fixture page lists five spacecraft, and the grid keeps the page's order.
    EXPECT_EQ(Spacecraft(b.dlg), QStringList({"NOAA 12", "NOAA 15", "NOAA 17", "NOAA 18", "NOAA 19"}));
    EXPECT_EQ(b.dlg.LastModifiedLabel->text(), "Tue, 02 May 2017 10:00:00 GMT");
    // The download time depends on the clock, so only its leaving "N/A" is checked.
    EXPECT_NE(b.dlg.LastDownloadLabel->text(), "N/A");
    EXPECT_TRUE(b.dlg.ApplyStatusBtn->isEnabled());
    EXPECT_TRUE(b.dlg.CheckStatusBtn->isEnabled());
    EXPECT_EQ(ReadAll(b.Copy()), Fixture("status.html"));
    // The download goes through the copy's name plus ".tmp", and that file must not remain after
    // success.
    EXPECT_FALSE(QFile::exists(b.Copy() + ".tmp"));

    // Again: the stored date goes back to the server, which answers 304.
    const QString downloaded = b.dlg.LastDownloadLabel->text();
    {
        ModalCatcher boxes;
        // The second click sends the stored date back; the file on the server is unchanged, so the
        // server answers 304, which gives exactly one information box.
        b.dlg.CheckStatusBtn->click();
        EXPECT_EQ(boxes.Captions, QStringList({"Information is up-to-date!"}));
        ASSERT_EQ(boxes.Texts.size(), 1);
        // Only the start is compared: the address as shown, then the unchanged notice.
        EXPECT_TRUE(boxes.Texts[0].startsWith("Document " + shownURL + "\nHasn't been changed!\n")) << boxes.Texts[0].toStdString();
    }
    EXPECT_EQ(Spacecraft(b.dlg).size(), 5) << "the grid stays";
    EXPECT_EQ(b.dlg.LastDownloadLabel->text(), downloaded);
    EXPECT_EQ(b.dlg.LastModifiedLabel->text(), "Tue, 02 May 2017 10:00:00 GMT");
    // After a 304 Apply is off even though the grid kept its rows.
    EXPECT_FALSE(b.dlg.ApplyStatusBtn->isEnabled());

    // After "Clear timestamp" the page is fetched unconditionally.
    b.dlg.ClearTSBtn->click();
    // ClearTSBtn puts "N/A" back, which makes the next request unconditional.
    EXPECT_EQ(b.dlg.LastModifiedLabel->text(), "N/A");
    {
        ModalCatcher boxes;
        b.dlg.CheckStatusBtn->click();
        // A full download shows no box at all.
        EXPECT_TRUE(boxes.Captions.isEmpty());
    }
    EXPECT_EQ(b.dlg.LastModifiedLabel->text(), "Tue, 02 May 2017 10:00:00 GMT");
    EXPECT_TRUE(b.dlg.ApplyStatusBtn->isEnabled());
}

TEST(APTSatDlg, ThePagesDateIsItsOwnFieldsHoweverTheServerWritesIt)
{
    const char date[] = "Tue, 02 May 2017 10:00:00 GMT";
    struct Case {
        const char* name;
        QByteArray fields;
    };
    // The Last-Modified field is written four ways: in lower case, followed by a field that only
    // names it, followed by a field whose name contains it, or with no blank after the colon; the
    // dialog must take the date from the real field each time.
    const Case cases[] = {
        {"in lower case", QByteArray("last-modified: ") + date + "\r\n"},
        {"named by another field after it",
         QByteArray("Last-Modified: ") + date + "\r\nAccess-Control-Expose-Headers: Last-Modified\r\n"},
        {"a longer field's name after it", QByteArray("Last-Modified: ") + date + "\r\nX-Last-Modified-By: editor\r\n"},
        {"without a blank after the colon", QByteArray("Last-Modified:") + date + "\r\n"},
    };
    const QByteArray page = Fixture("status.html");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripted site answers every request with the same reply, built around c.fields with
        // a Content-Length that matches the page.
        nettest::ScriptedSite site([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n" + c.fields +
                   "Content-Length: " + QByteArray::number(page.size()) + "\r\n\r\n" + page;
        });
        DialogBench b;
        b.dlg.StatusURL = site.Origin() + kPagePath;
        // "N/A" makes the single request unconditional, so a full reply is expected.
        b.dlg.LastModifiedLabel->setText("N/A");
        ModalCatcher boxes;
        b.dlg.CheckStatusBtn->click();
        EXPECT_TRUE(boxes.Captions.isEmpty()) << boxes.Texts.join('|').toStdString();
        EXPECT_EQ(Spacecraft(b.dlg).size(), 5);
        EXPECT_EQ(b.dlg.LastModifiedLabel->text(), date) << "the date the next download sends back";
    }
}

TEST(APTSatDlg, AFailedDownloadSaysWhyAndKeepsTheCopy)
{
    LighttpdServer server;
    START_LIGHTTPD(server);
    DialogBench b;
    const QByteArray good = Fixture("status.html");
    {
        QFile f(b.Copy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(good);
    }
    b.dlg.StatusURL = server.Url(kPagePath);  // not on the server
    ModalCatcher boxes;
    b.dlg.CheckStatusBtn->click();
    EXPECT_EQ(boxes.Captions, QStringList({"Download Failed!"}));
    EXPECT_EQ(boxes.Texts, QStringList({"Download Failed !\nReason: Not Found"}));
    EXPECT_EQ(ReadAll(b.Copy()), good) << "the error page did not replace the copy";
    EXPECT_FALSE(QFile::exists(b.Copy() + ".tmp"));
    EXPECT_FALSE(b.dlg.ApplyStatusBtn->isEnabled());
}

// After a good download the server answers with an error page that has a
// date of its own: the status decides, whatever the status line's phrase.
TEST(APTSatDlg, AnErrorReplyFailsWhateverItsStatusLineSays)
{
    struct Case {
        const char* name;
        QByteArray statusLine;
        bool clearedFirst;  // the request is unconditional
        QString reason;
    };
    // The first three send an error status with no reason phrase and expect a reason built from
    // the number; the fourth sends 304 to an unconditional request, because the date is cleared
    // first, and expects the phrase as the reason.
    const Case cases[] = {
        {"HTTP/1.0 without a phrase", "HTTP/1.0 404", false, "The server answered with status 404."},
        {"HTTP/1.1 with an empty phrase", "HTTP/1.1 500 ", false, "The server answered with status 500."},
        {"a refused log-in without a phrase", "HTTP/1.0 401", false, "The server answered with status 401."},
        {"304 to a request that asked for no such thing", "HTTP/1.0 304 Not Modified", true, "Not Modified"},
    };
    const QByteArray good = Fixture("status.html");
    const QByteArray errorPage = "<html><body>gone</body></html>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts replies: the first gets the good document, every later one the error reply.
        std::atomic<int> requests{0};
        nettest::ScriptedSite site([&](const QByteArray&) -> QByteArray {
            // Post-increment, so the first request sees 0.
            if (requests++ == 0)
                return nettest::DocumentReply(good, "text/html", "Tue, 02 May 2017 10:00:00 GMT");
            // The error reply carries a later Last-Modified of its own; a dialog that took the
            // date from any reply would change the label, which is checked below.
            return c.statusLine + "\r\nLast-Modified: Wed, 01 Jan 2025 00:00:00 GMT\r\nContent-Type: text/html\r\n"
                   "Content-Length: " + QByteArray::number(errorPage.size()) + "\r\n\r\n" + errorPage;
        });
        DialogBench b;
        b.dlg.StatusURL = site.Origin() + kPagePath;
        b.dlg.LastModifiedLabel->setText("N/A");
        b.dlg.CheckStatusBtn->click();
        // The first download must have written the copy, or the comparisons after the failure
        // would prove nothing.
        ASSERT_EQ(ReadAll(b.Copy()), good);
        if (c.clearedFirst)
            b.dlg.ClearTSBtn->click();
        // Whatever the label holds before the failing request: the good page's date, or "N/A"
        // after clearing.
        const QString stamp = b.dlg.LastModifiedLabel->text();

        ModalCatcher boxes;
        b.dlg.CheckStatusBtn->click();
        // Two requests in all: the failed reply is not retried.
        EXPECT_EQ(requests, 2);
        EXPECT_EQ(boxes.Captions, QStringList({"Download Failed!"}));
        EXPECT_EQ(boxes.Texts, QStringList({"Download Failed !\nReason: " + c.reason}));
        EXPECT_EQ(ReadAll(b.Copy()), good) << "the error page did not replace the copy";
        EXPECT_EQ(b.dlg.LastModifiedLabel->text(), stamp) << "the date the next download sends back";
        // Listing only files in the config directory shows that no temporary was left beside the
        // copy.
        EXPECT_EQ(QDir(b.config.path()).entryList(QDir::Files), QStringList({"status.html"})) << "no temporary left";
        EXPECT_FALSE(b.dlg.ApplyStatusBtn->isEnabled());
    }
}

TEST(APTSatDlg, ABodyCutShortNeverReplacesTheCopy)
{
    // The peer reads the request headers, then declares 5000 body bytes but writes only a short
    // fragment, so the body ends short of its declared length.
    nettest::TcpPeer peer([](int fd) {
        nettest::ReadUntil(fd, "\r\n\r\n");
        nettest::WriteAll(fd, "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\n\r\n<html><table><tr>");
    });
    DialogBench b;
    {
        QFile f(b.Copy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the good copy");
    }
    // The dialog is pointed straight at the peer's loopback port.
    b.dlg.StatusURL = QStringLiteral("http://127.0.0.1:%1/NOAASIS/ml/status.html").arg(peer.Port());
    ModalCatcher boxes;
    b.dlg.CheckStatusBtn->click();
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].contains("cut short")) << boxes.Texts[0].toStdString();
    EXPECT_EQ(ReadAll(b.Copy()), "the good copy");
    // A cut-short reply sets no date, so the next request stays unconditional.
    EXPECT_EQ(b.dlg.LastModifiedLabel->text(), "N/A");
}

TEST(APTSatDlg, ARelocationToAnotherFileNameWritesOnlyTheCopy)
{
    LighttpdServer server;
    // lighttpd relocates the status path to another file name, where the page is put; the download
    // must still be saved under the copy's own name.
    START_LIGHTTPD(server, {.redirects = {{"^/NOAASIS/ml/status.html$", "/kepler/sattrack.tle"}}});
    ASSERT_TRUE(server.Put("/kepler/sattrack.tle", Fixture("status.html"), kModified));
    DialogBench b;
    {
        // A file with the relocated name is written first in the config directory, so an overwrite
        // would show.
        QFile catalogue(b.Copy("sattrack.tle"));
        ASSERT_TRUE(catalogue.open(QIODevice::WriteOnly));
        catalogue.write("NOAA 15\n");
    }
    b.dlg.StatusURL = server.Url(kPagePath);
    b.dlg.CheckStatusBtn->click();
    EXPECT_EQ(ReadAll(b.Copy("sattrack.tle")), "NOAA 15\n") << "the catalogue is not touched";
    // The copy takes its name from StatusURL, not from the address the relocation led to.
    EXPECT_EQ(ReadAll(b.Copy()), Fixture("status.html"));
    EXPECT_EQ(Spacecraft(b.dlg).size(), 5);
}

TEST(APTSatDlg, TheCopyIsReadAgainWhenShown)
{
    DialogBench b;
    {
        QFile f(b.Copy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fixture("status.html"));
    }
    // The label holds a date, as after an earlier download.
    b.dlg.LastModifiedLabel->setText("Tue, 02 May 2017 10:00:00 GMT");
    // show() alone fills the grid from the copy written above and enables Apply; reading the copy
    // does not count as a change.
    b.dlg.show();
    EXPECT_EQ(Spacecraft(b.dlg).size(), 5);
    EXPECT_TRUE(b.dlg.ApplyStatusBtn->isEnabled());
    EXPECT_FALSE(b.dlg.Changed);
    b.dlg.hide();
}

// One satellite's mark and downlink before and after Apply, looked up by its catalogue name.
struct ApplyCase {
    const char* name;      // in the catalogue (after renaming)
    int aptBefore;
    const char* downlinkBefore;
    int aptAfter;
    const char* downlinkAfter;
};

TEST(APTSatDlg, ApplyingTheStatusMarksExactlyTheSatellitesWithAnActiveRow)
{
    // The shared element set is optional; without it the test is skipped.
    const QString elements = testenv::SharedDataPath("tle/weather-2017-05-02.txt");
    if (elements.isEmpty())
        SKIP_MISSING("missing ../shared/data/tle/weather-2017-05-02.txt");
    TSatelliteList catalogue;
    LoadTLEFile(elements, QString(), QString(), &catalogue, nullptr);
    TSat* renamed = FindSatellite(&catalogue, "NOAA 19");
    ASSERT_NE(renamed, nullptr);
    // Renaming leaves this satellite without a matching row, since rows are matched by exact name.
    qstrncpy(renamed->Name, "NOAA-19", sizeof renamed->Name);
    // NOAA 15 gains the mark and its row's downlink; a row that says OFF, or no row at all, clears
    // the mark but leaves Downlink as it was.
    const ApplyCase cases[] = {
        {"NOAA 15", 0, "", 1, "137.620"},
        {"NOAA 18", 1, "137.9125", 0, "137.9125"},      // its row says OFF: the downlink stays
        {"METEOR-M 2", 1, "137.100", 0, "137.100"},     // marked by hand, no row
        {"NOAA-19", 1, "137.1", 0, "137.1"},            // "NOAA-19" is not "NOAA 19"
    };
    for (const auto& c : cases) {
        TSat* sat = FindSatellite(&catalogue, c.name);
        ASSERT_NE(sat, nullptr) << c.name;
        sat->APTSatellite = c.aptBefore;
        sat->Downlink = c.downlinkBefore;
    }
    DialogBench b;
    {
        QFile f(b.Copy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fixture("status.html"));
    }
    b.dlg.Satellites = &catalogue;
    // 52.52 degrees times pi/180: StationLatitude is given in radians.
    b.dlg.StationLatitude = 52.52 * 0.017453292519943295;
    // GroupCb has no entries on a bare dialog; this one gives it a current group.
    b.dlg.GroupCb->addItems({"Show all"});
    // Parses the copy into the grid without a download; it must succeed before Apply can be
    // tested.
    ASSERT_TRUE(b.dlg.ReadStatusPage(2));
    // Apply is enabled by hand because the page was read directly rather than through a download.
    b.dlg.ApplyStatusBtn->setEnabled(true);
    b.dlg.ApplyStatusBtn->click();
    for (const auto& c : cases) {
        const TSat* sat = FindSatellite(&catalogue, c.name);
        EXPECT_EQ(sat->APTSatellite, c.aptAfter) << c.name;
        EXPECT_EQ(sat->Downlink, c.downlinkAfter) << c.name;
    }
    // Applying sets Changed and turns Apply off again.
    EXPECT_TRUE(b.dlg.Changed);
    EXPECT_FALSE(b.dlg.ApplyStatusBtn->isEnabled());
    const QList<QListWidgetItem*> noaa15 = b.dlg.SatList->findItems("NOAA 15", Qt::MatchExactly);
    ASSERT_EQ(noaa15.size(), 1);
    // SatList is brought up to date with NOAA 15's new mark.
    EXPECT_EQ(noaa15[0]->checkState(), Qt::Checked) << "the list shows the new marks";
}

TEST(APTSatDlg, ListingAndMarkingByHand)
{
    const QString elements = testenv::SharedDataPath("tle/weather-2017-05-02.txt");
    if (elements.isEmpty())
        SKIP_MISSING("missing ../shared/data/tle/weather-2017-05-02.txt");
    TSatelliteList catalogue;
    LoadTLEFile(elements, QString(), QString(), &catalogue, nullptr);
    TSat* noaa18 = FindSatellite(&catalogue, "NOAA 18");
    ASSERT_NE(noaa18, nullptr);
    noaa18->APTSatellite = 1;
    // NOAA 18 starts marked with a downlink, so the list must show it checked and the combo its
    // frequency.
    noaa18->Downlink = "137.9125";
    DialogBench b;
    b.dlg.Satellites = &catalogue;
    b.dlg.StationLatitude = 52.52 * 0.017453292519943295;
    b.dlg.GroupCb->addItems({"Show all"});
    b.dlg.show();

    QStringList listed;
    for (int i = 0; i < b.dlg.SatList->count(); ++i)
        listed << b.dlg.SatList->item(i)->text();
    QStringList sorted = listed;
    sorted.sort();
    // The list is compared with a sorted copy of itself.
    EXPECT_EQ(listed, sorted) << "sorted by name";
    EXPECT_TRUE(listed.contains("NOAA 15"));
    EXPECT_FALSE(listed.contains("GOES 13")) << "a geostationary satellite can never be recorded here";
    EXPECT_FALSE(listed.contains("METEOSAT-7"));
    EXPECT_FALSE(b.dlg.Changed);

    QListWidgetItem* item = b.dlg.SatList->findItems("NOAA 18", Qt::MatchExactly).value(0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->checkState(), Qt::Checked);
    b.dlg.SatList->setCurrentItem(item);
    // SatListClick is called directly, after the current item is set as a click would set it, and
    // loads the satellite's downlink into DownlinkCb.
    b.dlg.SatListClick(item);
    EXPECT_EQ(b.dlg.DownlinkCb->currentText(), "137.9125");

    // Unchecking alone writes the mark through to the catalogue, with no button pressed.
    item->setCheckState(Qt::Unchecked);
    EXPECT_EQ(noaa18->APTSatellite, 0);
    EXPECT_TRUE(b.dlg.Changed);

    item->setCheckState(Qt::Checked);
    // The edit text is stored exactly as typed.
    b.dlg.DownlinkCb->setEditText("137.100");
    b.dlg.ManualApplyBtn->click();
    // ManualApplyBtn writes both the mark and the typed downlink.
    EXPECT_EQ(noaa18->APTSatellite, 1);
    EXPECT_EQ(noaa18->Downlink, "137.100") << "as typed";
    b.dlg.hide();
}

TEST(APTSatDlg, KeepsItsAddressAndTimesInTheRegistry)
{
    {
        // The first dialog is destroyed at the end of this block, which stores its address and
        // labels; the second dialog, built afterwards, reads them back.
        TAPTSatDlg first;
        EXPECT_EQ(first.LastModifiedLabel->text(), "N/A");
        EXPECT_EQ(first.LastDownloadLabel->text(), "N/A");
        // A dialog with nothing stored shows "N/A" for both times and the default status page
        // path.
        EXPECT_TRUE(first.StatusURL.endsWith("/NOAASIS/ml/status.html"));
        first.StatusURL = "http://status.example/noaa/now.html";
        first.LastModifiedLabel->setText("Tue, 02 May 2017 10:00:00 GMT");
        first.LastDownloadLabel->setText("Wed, 3 May 2017 08:00:00");
    }
    TAPTSatDlg second;
    EXPECT_EQ(second.StatusURL, "http://status.example/noaa/now.html");
    // The group box is titled with the host of StatusURL.
    EXPECT_EQ(second.DownloadGroup->title(), "status.example");
    EXPECT_EQ(second.LastModifiedLabel->text(), "Tue, 02 May 2017 10:00:00 GMT");
    EXPECT_EQ(second.LastDownloadLabel->text(), "Wed, 3 May 2017 08:00:00");
    second.ConfigDir = "/cfg";
    // StatusCopyPath joins ConfigDir with the last path segment of StatusURL.
    EXPECT_EQ(second.StatusCopyPath(), "/cfg/now.html");
    second.StatusURL = "http://status.example/";
    // With a trailing slash and no file name it falls back to status.html.
    EXPECT_EQ(second.StatusCopyPath(), "/cfg/status.html") << "an address without a file name";
}

TEST(APTSatDlg, TheGridDrawsOffRedActiveLimeHeaderButtonFaceAndTheRestTeal)
{
    DialogBench b;
    {
        QFile f(b.Copy());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fixture("status.html"));
    }
    // The grid is filled from the copy without a download.
    ASSERT_TRUE(b.dlg.ReadStatusPage(2));
    // A fixed size keeps every cell tested inside the grabbed image.
    b.dlg.resize(900, 600);
    b.dlg.show();
    QTableWidget* grid = b.dlg.SatStatGrid;
    // grab() renders the grid into an image, offscreen too, so colours are read from drawn pixels
    // rather than from item data.
    const QImage shot = grid->grab().toImage();
    auto cellColour = [&](int row, int col) {
        // visualRect is in viewport coordinates, and adding the viewport's position turns it into
        // the grid's own, which the grabbed image uses.
        const QRect r = grid->visualRect(grid->model()->index(row, col)).translated(grid->viewport()->pos());
        // The sample point sits just inside the cell's bottom-left corner, away from the text.
        return shot.pixelColor(r.left() + 2, r.bottom() - 1);
    };
    auto hasPixel = [&](int row, int col, const QColor& colour) {
        const QRect r = grid->visualRect(grid->model()->index(row, col)).translated(grid->viewport()->pos());
        // Scans every pixel of the cell for an exact colour, to find the text drawn over the
        // background.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shot.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_EQ(cellColour(0, 1), QColor(255, 0, 0)) << "NOAA 12: APT OFF";
    EXPECT_TRUE(hasPixel(0, 1, Qt::white)) << "white text on red";
    EXPECT_EQ(cellColour(1, 1), QColor(0, 255, 0)) << "NOAA 15: APT on";
    EXPECT_TRUE(hasPixel(1, 1, Qt::black)) << "black text on lime";
    EXPECT_EQ(cellColour(1, 0), QColor(0, 128, 128)) << "the name cell";
    EXPECT_EQ(cellColour(1, 2), QColor(0, 128, 128)) << "the HRPT cell";
    const QRect header = grid->horizontalHeader()->geometry();
    // The header is sampled near its bottom-left corner and must match the dialog palette's Button
    // colour.
    EXPECT_EQ(shot.pixelColor(header.left() + 4, header.bottom() - 3), b.dlg.palette().color(QPalette::Button));
    b.dlg.hide();
}

}  // namespace
