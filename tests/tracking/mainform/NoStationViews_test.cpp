// What the main window shows and writes while no ground station is set:
// the track panel gives the loaded sets' date, the Flat Earth Monitor marks
// no station at 0 N 0 E (and marks it once given), and no pass-information
// file names 0 N 0 E as the place of a pass.
#include "maps/EarthView.h"
#include "orbit/Sat.h"
#include "shell/ui/MainForm.h"
#include "support/ModalCatcher.h"
#include "support/TestEnv.h"
#include "tracking/TrackingFixtures.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <gtest/gtest.h>

using namespace trackingfixtures;

namespace {

struct NoStationForm {
    NoStationForm()
    {
        qputenv("ORVANTA_ALSA_DEVICE", "no_such_capture_device");
        ModalCatcher boxes;
        form = std::make_unique<TMainForm>();
        form->ShutdownPause = [](int) {};
    }
    ~NoStationForm() { form->close(); }
    std::unique_ptr<TMainForm> form;
};

int YellowPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == 0xFFFFFF00;
    return count;
}

}  // namespace

TEST(NoStationViews, TheTrackPanelGivesTheLoadedSetsDate)
{
    NoStationForm bench;
    TMainForm& form = *bench.form;
    if (!LoadWeatherCatalogue(form.SatelliteList))
        SKIP_MISSING("missing " << kElementFile);
    ASSERT_FALSE(form.StationKnown);
    form.RestartTracker(0);
    EXPECT_FALSE(form.TrackThread);
    // NOAA 19's set of 31 Oct 2021 18:26 UTC is the newest of the active APT satellites'.
    TSat newest(*FindSatellite(&form.SatelliteList, "NOAA 19"));
    const QString age = form.KeplerAge->text();
    EXPECT_TRUE(age.endsWith(" on " + newest.GetEpochAgeText(true))) << age.toStdString();
    EXPECT_TRUE(age.contains("Oct 2021 18:26:43")) << age.toStdString();
}

TEST(NoStationViews, TheFlatEarthMonitorMarksNoStationUntilOneIsGiven)
{
    NoStationForm bench;
    TMainForm& form = *bench.form;
    const QString background = testenv::ProgramDir() + "white-earth.png";
    QImage white(360, 180, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(background));
    TEarthView& view = *form.EarthView;
    ASSERT_TRUE(view.LoadBackground(background));
    view.Modes = 0;  // no night, sun or moon: the station's mark is the only yellow
    ASSERT_TRUE(view.Prepare(&form.Station, QFont()));
    QImage canvas(view.GetMapSize(), QImage::Format_RGB32);
    view.Draw(canvas, true);
    EXPECT_EQ(YellowPixels(*view.WorkImage), 0) << "no mark at 0 N 0 E";

    form.Station = Berlin();
    form.StationKnown = true;
    view.Draw(canvas, false);
    EXPECT_EQ(view.WorkImage->pixel(view.LonToX(13.4) + 3, view.LatToY(52.52) + 3), 0xFFFFFF00u)
        << "the station given is marked at once";
}

TEST(NoStationViews, NoPassInformationFileNamesNoStation)
{
    NoStationForm bench;
    TMainForm& form = *bench.form;
    if (!LoadWeatherCatalogue(form.SatelliteList))
        SKIP_MISSING("missing " << kElementFile);
    TSat pass(*FindSatellite(&form.SatelliteList, "NOAA 18"));
    TStation berlin = Berlin();
    pass.PredictPass(&berlin, DateTimeToDayNumber(pass.GetEpochDateTime()) + 1, 0);
    pass.WindowStart = pass.AOS;
    pass.WindowStop = pass.LOS;
    const QString folder = testenv::ProgramDir() + "passinfo-nostation";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);

    EXPECT_FALSE(form.SavePassInfo(&pass, folder, 1));
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing written for 0 N 0 E";

    form.Station = berlin;
    form.StationKnown = true;
    ASSERT_TRUE(form.SavePassInfo(&pass, folder, 1));
    TSat reread;
    ASSERT_TRUE(reread.ReadPassInfoFile(folder + "/" + pass.FileBaseName + ".txt"));
    EXPECT_EQ(reread.StationName.toStdString(), "Berlin");
}
