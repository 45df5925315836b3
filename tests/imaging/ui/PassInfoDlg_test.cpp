/*
 * Checks the image window's pass information dialog against a reference pass table and an element
 * set read from the shared data. It also covers a window without a pass, how the shown duration is
 * rounded, whether column widths carry over to a new dialog, and how the window's command opens or
 * raises the dialog. Before each test the fixture fills the window's decoded picture with a
 * calibrated 300-line pass and a wave path. Tests then hang a TSat on the window as its Pass,
 * point a dialog's Child at the window, show it and read its cells and labels. A second show after
 * changing the window checks that nothing of the earlier contents stays.
 */
#include "../PassFixtures.h"
#include "ModalAnswer.h"
#include "PassWindow.h"
#include "imaging/ui/MDIChild.h"
#include "imaging/ui/PassInfoDlg.h"
#include "orbit/Sat.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

constexpr double kSecond = 1.0 / 86400;

// The three lines of name in an element-set file.
bool ReadElementSet(const QString& path, const QString& name, QByteArray lines[3])
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> all = file.readAll().split('\n');
    // Stopping at i + 2 < size keeps both following lines inside the list, so a name on one of the
    // last two lines is never matched.
    for (qsizetype i = 0; i + 2 < all.size(); ++i)
        if (all[i].trimmed() == name.toLatin1()) {
            for (int k = 0; k < 3; ++k)
                lines[k] = all[i + k].trimmed();
            return true;
        }
    return false;
}

// A reference pass of the skyfield table: AOS, TCA, maximum elevation, LOS.
struct ReferencePass {
    // Times are day numbers and the elevation is in degrees. All zeros means no matching row,
    // which the test rejects by asserting aos > 0.
    double aos = 0, tca = 0, maxElevation = 0, los = 0;
};

// The first pass of satellite over station in the table that rises above minElevation.
ReferencePass FindReferencePass(int satellite, int station, double minElevation)
{
    // Each data line holds six fields: satellite, station, AOS, TCA, maximum elevation and LOS.
    QFile file(testenv::FixturePath("orbit/noaa_passes.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        // simplified() collapses runs of blanks, so split(' ') yields exactly one entry per field.
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        if (fields.size() != 6 || fields[0].startsWith('#'))
            continue;
        // The first row in file order that matches wins. Rows below minElevation are passed over,
        // so the call returns the first pass high enough.
        if (fields[0].toInt() == satellite && fields[1].toInt() == station && fields[4].toDouble() >= minElevation)
            return {fields[2].toDouble(), fields[3].toDouble(), fields[4].toDouble(), fields[5].toDouble()};
    }
    return {};
}

// Seconds of the day of an "hh:nn:ss" text and of a day number.
int SecondsOfText(const QString& text)
{
    const QStringList parts = text.split(':');
    // "08:15:30" gives 8*3600 + 15*60 + 30 = 29730. Any text without exactly two colons gives -1,
    // which falls outside every 2 s tolerance below.
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt() : -1;
}
// Only the fraction of the day is kept: day 1234.25 gives 0.25 * 86400 = 21600 s, to compare with
// the dialog's hh:nn:ss text.
double SecondsOfDay(double day) { return (day - std::floor(day)) * 86400; }

class PassInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 300-line picture at two lines a second is the "Duration: 2:30" that the picture label
        // shows in the tests below.
        passfixture::FillCompletePass(*child.APT, passfixture::CalibratedPass(300), "/data/170501_NOAA_18.wav");
        child.show();
        // ASSERT in SetUp ends the test before its body runs if the normal view cannot be shown.
        ASSERT_TRUE(child.ShowView(ivNormal, 0));
    }
    TMDIChild child;
};

}  // namespace

TEST_F(PassInformation, APassShowsItsTimesLookAnglesAndElementSet)
{
    const QString tleFile = testenv::SharedDataPath("tle/weather-2021-10-31-no-final-newline.txt");
    if (tleFile.isEmpty())
        SKIP_MISSING("tle/weather-2021-10-31-no-final-newline.txt of the shared data is absent");
    QByteArray lines[3];
    ASSERT_TRUE(ReadElementSet(tleFile, "NOAA 18", lines));
    const ReferencePass reference = FindReferencePass(1, 0, 20.0);  // NOAA 18 over Tromso
    ASSERT_GT(reference.aos, 0);

    TStation tromso;
    tromso.Name = "Tromso";
    tromso.Latitude = 69.65;
    tromso.Longitude = -18.96;  // west positive
    tromso.Altitude = 100;
    auto pass = std::make_unique<TSat>();
    ASSERT_TRUE(pass->ParseTLE(lines[0].data(), lines[1].constData(), lines[2].constData()));
    pass->SetStation(&tromso);
    // The pass window is bounded by the reference AOS and LOS, so the dialog's AOS and LOS cells
    // should read those times.
    pass->WindowStart = reference.aos;
    pass->WindowStop = reference.los;
    child.Pass = std::move(pass);

    TPassInfoDlg dialog;
    dialog.Child = &child;
    dialog.show();
    // Cell takes column then row. Column 1 holds the times (rows 1 to 3) and the duration (row 4),
    // and column 4 the elevations. The 2 s tolerance absorbs rounding to whole seconds.
    EXPECT_NEAR(SecondsOfText(dialog.Cell(1, 1)), SecondsOfDay(reference.aos), 2.0) << "AOS within 2 s";
    EXPECT_NEAR(SecondsOfText(dialog.Cell(1, 2)), SecondsOfDay(reference.tca), 2.0) << "TCA within 2 s";
    EXPECT_NEAR(SecondsOfText(dialog.Cell(1, 3)), SecondsOfDay(reference.los), 2.0) << "LOS within 2 s";
    // Checked after show, against the value the dialog put on the window's pass.
    EXPECT_NEAR(child.Pass->MaxElevation, reference.maxElevation, 0.05) << "maximum elevation within 0.05 deg";
    EXPECT_EQ(dialog.Cell(4, 2), QString::number(child.Pass->MaxElevation, 'f', 1));
    // At AOS and LOS the satellite is on the horizon.
    EXPECT_NEAR(dialog.Cell(4, 1).toDouble(), 0.0, 0.1);
    EXPECT_NEAR(dialog.Cell(4, 3).toDouble(), 0.0, 0.1);
    EXPECT_FALSE(dialog.Cell(2, 2).isEmpty());
    EXPECT_EQ(dialog.Cell(0, 2), "Time of closest approach");
    EXPECT_TRUE(dialog.Cell(0, 0).startsWith("Orbit: ")) << dialog.Cell(0, 0).toStdString();
    EXPECT_NE(dialog.Cell(0, 0), "Orbit: N/A");
    // The window's length is rounded to whole seconds and shown as m:ss: 754 s gives 754/60 = 12
    // and 754%60 = 34, so "12:34".
    const int durationSeconds = static_cast<int>(std::lround((reference.los - reference.aos) / kSecond));
    EXPECT_EQ(dialog.Cell(1, 4), QString("%1:%2").arg(durationSeconds / 60).arg(durationSeconds % 60, 2, 10,
                                                                                   QChar('0')));
    EXPECT_EQ(dialog.TLELine1->text(), QString::fromLatin1(lines[1]));
    EXPECT_EQ(dialog.TLELine2->text(), QString::fromLatin1(lines[2]));
    EXPECT_NE(dialog.TLEDateLabel->text(), "N/A");
    EXPECT_TRUE(dialog.InfoLabel->text().contains("NOAA 18")) << dialog.InfoLabel->text().toStdString();
    EXPECT_TRUE(dialog.StationLabel->text().contains("Tromso"));
    // The picture label comes from the decoded picture, not the pass, so it is the same with or
    // without one.
    EXPECT_EQ(dialog.CurrentImageLabel->text(), "2080 x 300 Duration: 2:30");
    EXPECT_EQ(dialog.WavLabel->text(), "/data/170501_NOAA_18.wav");
    dialog.hide();

    // The next window, without a pass, shows nothing of this one's pass.
    child.Pass.reset();
    // Shown again, the dialog reads the window afresh, and the previous pass's orbit and lines are
    // gone.
    dialog.show();
    EXPECT_EQ(dialog.Cell(0, 0), "Orbit: N/A");
    EXPECT_TRUE(dialog.TLELine1->text().isEmpty());
}

TEST_F(PassInformation, AWindowWithoutAPassStillShowsItsPictureChannelsAndWave)
{
    TPassInfoDlg dialog;
    dialog.Child = &child;
    dialog.show();
    // With no pass, every pass-derived label reads "N/A" and the time and angle cells stay empty.
    for (QLabel* label : {dialog.InfoLabel, dialog.StationLabel, dialog.TLEDateLabel})
        EXPECT_EQ(label->text(), "N/A") << label->objectName().toStdString();
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 4; ++column)
            EXPECT_TRUE(dialog.Cell(column, row).isEmpty()) << column << "," << row;
    EXPECT_EQ(dialog.Cell(0, 0), "Orbit: N/A");
    EXPECT_EQ(dialog.CurrentImageLabel->text(), "2080 x 300 Duration: 2:30");
    EXPECT_EQ(dialog.CHVideoALabel->text(), "Visible Channel 2");
    EXPECT_EQ(dialog.CHVideoBLabel->text(), "Thermal Infrared Channel 4");
    EXPECT_EQ(dialog.WavLabel->text(), "/data/170501_NOAA_18.wav");
    dialog.hide();

    // Without telemetry neither channel is known.
    child.APT->Flags |= aptNoTelemetry;
    dialog.show();
    EXPECT_EQ(dialog.CHVideoALabel->text(), "N/A");
    EXPECT_EQ(dialog.CHVideoBLabel->text(), "N/A");
}

TEST(PassInformationDuration, TheWindowAndThePictureAreRoundedAlike)
{
    // A recording as long as its window: the window's length in the table
    // and the picture's (two lines a second) below it read the same.
    struct Case { double windowSeconds; int lines; const char* shown; };
    // 898.9 s rounds to 899 s and 1798 lines / 2 = 899 s, both "14:59". 898.2 s and 1796 lines
    // give 898 s, "14:58". 59.6 s and 120 lines give 60 s, "1:00".
    const Case cases[] = {{898.9, 1798, "14:59"}, {898.2, 1796, "14:58"}, {59.6, 120, "1:00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TMDIChild child;
        passfixture::FillCompletePass(*child.APT, passfixture::CalibratedPass(c.lines));
        child.show();
        ASSERT_TRUE(child.ShowView(ivNormal, 0));
        auto pass = std::make_unique<TSat>(passwindow::Noaa18Pass(true));
        // WindowStop is a day number, so the seconds are scaled by kSecond.
        pass->WindowStop = pass->WindowStart + c.windowSeconds * kSecond;
        child.Pass = std::move(pass);
        TPassInfoDlg dialog;
        dialog.Child = &child;
        dialog.show();
        EXPECT_EQ(dialog.Cell(1, 4), c.shown);
        EXPECT_EQ(dialog.CurrentImageLabel->text(), QString("2080 x %1 Duration: %2").arg(c.lines).arg(c.shown));
    }
}

TEST_F(PassInformation, ColumnWidthsSetByTheUserComeBack)
{
    {
        TPassInfoDlg dialog;
        dialog.show();  // what was never shown is not stored
        // 146 and 116 are the widths a dialog starts with when no user widths have been stored.
        EXPECT_EQ(dialog.sig->columnWidth(0), 146);
        EXPECT_EQ(dialog.sig->columnWidth(4), 116);
        dialog.sig->setColumnWidth(2, 222);
    }
    TPassInfoDlg again;
    // A dialog that was never shown already carries the width the user gave to the destroyed one.
    EXPECT_EQ(again.sig->columnWidth(2), 222);
    // Column 1 was not touched, so it keeps its own starting width.
    EXPECT_EQ(again.sig->columnWidth(1), 80);
    EXPECT_EQ(again.sig->columnCount(), 5);
}

TEST_F(PassInformation, TheCommandWaitsForAFinishedPassAndOnlyRaisesAShownDialog)
{
    child.APT->Flags &= ~aptComplete;  // still decoding
    // With the picture not yet complete, the command creates no dialog, so the global PassInfoDlg
    // stays null.
    child.Passinfo2->trigger();
    EXPECT_EQ(PassInfoDlg, nullptr) << "nothing shown";
    child.APT->Flags |= aptComplete;

    // ModalAnswer answers each modal run of the dialog and counts them. This one accepts at once.
    ModalAnswer<TPassInfoDlg> answer([&](TPassInfoDlg* dialog) {
        EXPECT_EQ(dialog->Child, &child);
        dialog->accept();
    });
    child.Passinfo2->trigger();
    EXPECT_EQ(answer.Count, 1);
    ASSERT_NE(PassInfoDlg, nullptr);
    // After the modal run the global dialog survives, but its Child is cleared.
    EXPECT_EQ(PassInfoDlg->Child, nullptr) << "the window is not kept after the showing";

    PassInfoDlg->show();  // open, not modal
    // An already visible dialog is only raised, with no second modal run. The swath command stays
    // disabled for this window, which has no pass.
    child.Passinfo2->trigger();
    EXPECT_EQ(answer.Count, 1) << "no second modal run";
    EXPECT_TRUE(PassInfoDlg->isVisible());
    EXPECT_FALSE(child.ShowSwath1->isEnabled());
}
