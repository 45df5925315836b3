// The start with a stored station no place can have (an earlier version took
// whatever was typed): the dialog asks again from what was stored, and until
// a station is given nothing is predicted, the track panel and the process
// log say why, and nothing is saved over the stored values.
#include "orbit/Catalogue.h"
#include "orbit/StationPersistence.h"
#include "orbit/ui/StationDlg.h"
#include "shell/RegistryHelpers.h"
#include "shell/ui/LogForm.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/ModalSteps.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace trackingfixtures;

namespace {

const char kWhy[] = "No pass is predicted: no ground station is set. Enter it under Settings > Ground station....";

// The station as an earlier version stored it: right but for its latitude.
void StoreStationBeyondThePole()
{
    WriteRegistryString(kStationKey, "", "1");
    WriteRegistryString(kStationKey, "Name", "Roof");
    WriteRegistryString(kStationKey, "Latitude", "95");
    WriteRegistryString(kStationKey, "Longitude", "-13.4");
    WriteRegistryString(kStationKey, "Altitude", "40");
}

const QString kCatalogue = "config/sattrack.tle";
const QString kDatabase = "config/sattrack.db";

// The weather catalogue with its active APT satellites in the program
// folder, so the main window loads it at start and would track at once.
bool PlaceCatalogue()
{
    TSatelliteList catalogue;
    QString error;
    return LoadWeatherCatalogue(catalogue) &&
           SaveTLEFile(catalogue, testenv::ProgramDir() + kCatalogue, testenv::ProgramDir() + kDatabase, "test",
                       nullptr, error);
}

bool Marked(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Base) != edit->window()->palette().color(QPalette::Base);
}

}  // namespace

TEST(NoStation, AStationNoPlaceCanHaveIsAskedForFromWhatWasStoredAndNothingIsPredictedMeanwhile)
{
    if (!PlaceCatalogue())
        SKIP_MISSING("missing " << kElementFile);
    StoreStationBeyondThePole();
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    ModalCatcher boxes;
    TMainForm form;
    form.ShutdownPause = [](int) {};
    TLogForm processLog(&form);
    ASSERT_GT(form.SatelliteList.Count, 0) << boxes.Texts.join('|').toStdString();
    EXPECT_FALSE(form.TrackThread) << "no pass is predicted for a place no station can have";
    EXPECT_EQ(form.TrackLabel->text(), kWhy);
    form.show();

    bool trackedWhileAsked = true;
    ModalSteps user;
    user.Then<TStationDlg>([&](TStationDlg& dialog) {
        EXPECT_EQ(dialog.StatName->text(), "Roof");
        EXPECT_EQ(dialog.Lat->text(), "95");
        EXPECT_TRUE(Marked(dialog.Lat));
        EXPECT_EQ(dialog.Lon->text(), "13.4");
        EXPECT_EQ(dialog.LonCb->currentText(), "East");
        EXPECT_FALSE(Marked(dialog.Lon));
        EXPECT_EQ(dialog.Alt->text(), "40");
        trackedWhileAsked = form.TrackThread != nullptr;
        dialog.reject();
    });
    form.StartupGuide();
    ASSERT_EQ(user.Played(), 1u) << "the station is asked for again";
    EXPECT_FALSE(trackedWhileAsked) << "nothing is predicted while the dialog is open";
    EXPECT_FALSE(form.TrackThread) << "nor after Cancel";
    EXPECT_EQ(form.TrackLabel->text(), kWhy);
    EXPECT_TRUE(processLog.Lines().contains(kWhy)) << processLog.Lines().join('\n').toStdString();

    // The menu's dialog starts from the stored values too; OK with the
    // latitude mended takes the station and starts the tracker.
    ModalSteps mend;
    mend.Then<TStationDlg>([](TStationDlg& dialog) {
        EXPECT_EQ(dialog.StatName->text(), "Roof");
        dialog.Lat->setText("52.5");
        dialog.OKBtn->click();
    });
    form.GroundstationClick();
    ASSERT_EQ(mend.Played(), 1u);
    EXPECT_EQ(form.Station.Latitude, 52.5);
    EXPECT_EQ(form.Station.Longitude, -13.4) << "what was right is kept";
    EXPECT_EQ(form.Station.Name, "Roof");
    EXPECT_TRUE(form.TrackThread) << "a station given: passes are predicted; " << boxes.Texts.join("|").toStdString();
    EXPECT_NE(form.TrackLabel->text(), kWhy);
    EXPECT_TRUE(IsStationStored());
    form.close();
    for (const QString& file : {kCatalogue, kDatabase})
        QFile::remove(testenv::ProgramDir() + file);
}

// Cancelled at start and closed: the exit saves no 0 N 0 E over the stored
// values, so the next start asks again from them.
TEST(NoStation, AnExitWithoutAStationKeepsWhatWasStored)
{
    StoreStationBeyondThePole();
    qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
    ModalCatcher boxes;
    TMainForm form;
    form.ShutdownPause = [](int) {};
    TLogForm processLog(&form);
    form.show();
    ModalSteps user;
    user.Then<TStationDlg>([](TStationDlg& dialog) { dialog.reject(); });
    form.StartupGuide();
    ASSERT_EQ(user.Played(), 1u);
    EXPECT_EQ(form.TrackLabel->text(), kWhy) << "also without satellites the panel says why";
    EXPECT_TRUE(processLog.Lines().contains(kWhy));
    form.close();
    EXPECT_EQ(ReadRegistryString(kStationKey, "Name"), "Roof");
    EXPECT_EQ(ReadRegistryString(kStationKey, "Latitude"), "95");
    EXPECT_EQ(ReadRegistryString(kStationKey, "Longitude"), "-13.4");
    EXPECT_FALSE(IsStationStored());
}
