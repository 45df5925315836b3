// The image window's "Show Swath...": the window's pass in the swath viewer,
// shown modally, with the viewer's error boxes owned by the image window; the
// map around the main window's station, or around the pass while none is set.
#include "MainFormFixture.h"
#include "ModalAnswer.h"
#include "PassWindow.h"
#include "maps/Map.h"
#include "maps/SwathProp.h"
#include "maps/TinyVectorMap.h"
#include "maps/ui/SwathDrawWait.h"
#include "maps/ui/SwathForm.h"
#include "orbit/Satutil.h"
#include "support/ModalCatcher.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace passwindow;

namespace {

// Each test gets a main form with Berlin as a known station, a NOAA 18 pass predicted over it and
// bounded by its AOS and LOS, and a pass window holding a copy of that pass.
class ShowSwath : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = MakeMainForm();
        form->Station = {"Berlin", -13.4, 52.5, 40};
        form->StationKnown = true;
        form->SwathProps->MapType = 0;
        form->SwathProps->Projection = 16;
        mapDir = form->SwathProps->MapDir;
        // Whatever the program folder was given, the test decides which maps exist.
        QDir(mapDir).removeRecursively();
        child = AddPassWindow(*form);
        TSat pass = Noaa18Pass(false);
        ASSERT_TRUE(pass.PredictPass(&form->Station, DateTimeToDayNumber(EncodeDateTime(2021, 10, 31, 8)), 0));
        pass.WindowStart = pass.AOS;
        pass.WindowStop = pass.LOS;
        child->Pass = std::make_unique<TSat>(pass);
        // Activating the window sets whether its swath command is enabled from the pass it now
        // holds.
        child->FormActivate();
    }
    void TearDown() override
    {
        // Deleting the global viewer lets the next test start with SwathForm null.
        delete SwathForm;
        form.reset();
    }

    std::unique_ptr<TMainForm> form;
    TMDIChild* child = nullptr;
    QString mapDir;
};

}  // namespace

TEST_F(ShowSwath, OnlyADecodedPassWithItsSatellite)
{
    EXPECT_TRUE(child->ShowSwath1->isEnabled());
    child->Pass.reset();
    // Reactivated without a pass, the window disables the swath command.
    child->FormActivate();
    EXPECT_FALSE(child->ShowSwath1->isEnabled()) << "a recording without an identified pass";
    ModalCatcher boxes;
    // The click handler is called directly, past the disabled action, and still opens neither a
    // box nor a viewer.
    child->ShowSwath1Click();
    EXPECT_TRUE(boxes.Captions.isEmpty());
    EXPECT_EQ(SwathForm, nullptr) << "no viewer for a window without a pass";
}

TEST_F(ShowSwath, WithoutMapFilesTheErrorBoxAndNoViewer)
{
    ModalCatcher boxes;
    child->ShowSwath1->trigger();
    ASSERT_EQ(boxes.Captions, QStringList{"Swath Viewer Error"});
    EXPECT_EQ(boxes.Texts, QStringList{"Map not found!"});
    // The viewer object is created before the map fails, but it is never shown.
    ASSERT_NE(SwathForm, nullptr);
    EXPECT_FALSE(SwathForm->isVisible());
}

TEST_F(ShowSwath, TheViewerShowsThePassModally)
{
    WriteTinyVectorMap(mapDir);
    form->SwathProps->Projection = 11;
    bool shownModally = false;
    int swathPixels = 0;
    ModalAnswer<TSwathForm> viewer([&](TSwathForm* v) {
        shownModally = v->isModal();
        ASSERT_TRUE(WaitUntilDrawn(*v)) << "the map is drawn while the viewer is open";
        EXPECT_EQ(v->ProjCb->currentIndex(), 11) << "the settings' projection";
        ASSERT_TRUE(v->Map && v->Map->IsValid());
        EXPECT_EQ(v->Map->Projection, 11);
        EXPECT_NEAR(v->Sat->TCA, child->Pass->TCA, 1e-9) << "the window's pass";
        const QImage& map = *v->Map->Bitmap;
        // Every pixel in the pure yellow swath colour is counted. A drawn pass leaves well over
        // 200 of them.
        for (int y = 0; y < map.height(); ++y)
            for (int x = 0; x < map.width(); ++x)
                swathPixels += map.pixel(x, y) == qRgb(0xFF, 0xFF, 0);
        v->close();
    });
    child->ShowSwath1->trigger();
    EXPECT_EQ(viewer.Count, 1);
    EXPECT_TRUE(shownModally);
    EXPECT_GT(swathPixels, 200) << "track, edges and cross lines in the swath colour";
    // Once closed, the viewer no longer holds a map.
    EXPECT_EQ(SwathForm->Map, nullptr) << "closing drops the map";
}

TEST_F(ShowSwath, AFailedProjectionStillOpensTheViewer)
{
    WriteTinyVectorMap(mapDir);
    form->SwathProps->Projection = 0;  // Universal Polar Stereographic does not reach Berlin
    ModalCatcher boxes;
    bool withoutMap = false;
    ModalAnswer<TSwathForm> viewer([&](TSwathForm* v) {
        EXPECT_TRUE(WaitUntilDrawn(*v));
        withoutMap = !v->Map || !v->Map->IsValid();
        // Another projection from the viewer's own list.
        v->ProjCb->setCurrentIndex(16);
        // The change handler is called directly after setting the index, so the viewer redraws
        // with the new projection.
        v->ProjCbChange();
        EXPECT_TRUE(WaitUntilDrawn(*v));
        EXPECT_TRUE(v->Map && v->Map->IsValid());
        v->close();
    });
    child->ShowSwath1->trigger();
    EXPECT_EQ(boxes.Texts, QStringList{"Failed to set projection. Please try another projection."});
    EXPECT_EQ(viewer.Count, 1);
    EXPECT_TRUE(withoutMap);
    // A projection chosen in the viewer is written back to the main form's swath settings.
    EXPECT_EQ(form->SwathProps->Projection, 16) << "the choice goes into the main window's settings";
}

TEST_F(ShowSwath, WithoutAStationTheViewerCentresOnThePass)
{
    WriteTinyVectorMap(mapDir);
    form->Station = TStation();
    form->StationKnown = false;
    TSat middle(*child->Pass);
    // The pass's position halfway through its window is the centre the viewer should choose when
    // no station is known.
    middle.Time = (middle.WindowStart + middle.WindowStop) / 2;
    middle.ComputePosition();
    bool withStation = true;
    TGeotransParams centre;
    ModalAnswer<TSwathForm> viewer([&](TSwathForm* v) {
        withStation = v->Station != nullptr;
        ASSERT_TRUE(WaitUntilDrawn(*v));
        ASSERT_TRUE(v->Map && v->Map->IsValid());
        EXPECT_TRUE(v->Map->Geotrans->GetParameters(centre, v->Map->Projection));
        v->close();
    });
    child->ShowSwath1->trigger();
    EXPECT_EQ(viewer.Count, 1);
    EXPECT_FALSE(withStation) << "no station handed to the viewer";
    // The projection parameters are in radians and are converted to degrees. The expected
    // longitude is reduced to the same range as the pass's longitude.
    EXPECT_NEAR(centre.CentralMeridian * 180 / M_PI, TSat::ReduceLongitude(middle.Longitude), 0.01)
        << "the map is centred on the pass, not on 0 N 0 E";
    EXPECT_NEAR(centre.OriginLatitude * 180 / M_PI, middle.Latitude, 0.01);
}
