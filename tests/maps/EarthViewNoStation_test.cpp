// The flat-earth view while its owner knows no ground station: no mark, no
// pass, nothing seen from 0 N 0 E; once the station is known, or moved, the
// next draw shows it where it is.
#include "EarthViewFixture.h"

#include <QFont>

using namespace earthfixture;

namespace {

class EarthViewNoStation : public EarthViewTest {
protected:
    void SetUp() override
    {
        EarthViewTest::SetUp();
        satIcon = MakeSatIcon();
        view.SatIcon = &satIcon;
        view.IsStationKnown = [this] { return known; };
        view.Modes = evFootprintsWhenUp;  // no night: the cross is the only yellow of the work image
    }
    bool CrossAt(double lonEast, double lat) const
    {
        return view.WorkImage->pixel(view.LonToX(lonEast) + 3, view.LatToY(lat) + 3) == Yellow;
    }
    int YellowPixels() const
    {
        int count = 0;
        for (int y = 0; y < view.WorkImage->height(); ++y)
            for (int x = 0; x < view.WorkImage->width(); ++x)
                count += view.WorkImage->pixel(x, y) == Yellow;
        return count;
    }
    const TSat& Sat(int i) const { return *static_cast<const TSat*>(view.Satellites.Get(i)); }

    bool known = false;
    QImage satIcon;
};

}  // namespace

TEST_F(EarthViewNoStation, NothingIsMarkedPredictedOrSeenUntilTheStationIsKnown)
{
    view.Satellites.Add(MakeSat(Noaa18));
    view.Satellites.Add(MakeSat(Noaa15));
    ASSERT_TRUE(view.Prepare(&station, QFont()));
    EXPECT_FALSE(view.HasStation());
    QImage canvas = Canvas();
    view.Draw(canvas, true);
    EXPECT_EQ(YellowPixels(), 0) << "no station mark, at 0 N 0 E or anywhere";
    for (int i = 0; i < view.Satellites.Count; ++i) {
        EXPECT_EQ(Sat(i).AOS, 0) << Sat(i).Name << ": no pass predicted";
        EXPECT_EQ(Sat(i).FootprintRect, Coords(0, 0, 0, 0)) << Sat(i).Name << ": nothing is known to be up";
        const QString hint = view.GetHintText(const_cast<TSat*>(&Sat(i)));
        EXPECT_EQ(hint.count('\n'), 1) << "name and place only: " << hint.toStdString();
    }
    EXPECT_FALSE(view.GetHintText(view.Sun.get()).contains("Az:"));
    EXPECT_FALSE(view.GetHintText(view.Moon.get()).contains("Az:"));

    // Known now: the next draw marks it and predicts the passes.
    known = true;
    tick += 1000;
    view.Draw(canvas, false);
    EXPECT_TRUE(view.HasStation());
    EXPECT_TRUE(CrossAt(25, 60));
    for (int i = 0; i < view.Satellites.Count; ++i)
        EXPECT_GT(Sat(i).AOS, 0) << Sat(i).Name;
    EXPECT_TRUE(view.GetHintText(view.Sun.get()).contains("Az:"));

    // Moved: the mark goes with it, none stays behind.
    station.Latitude = -30;
    station.Longitude = 60;  // 60 degrees west
    tick += 1000;
    view.Draw(canvas, false);
    EXPECT_TRUE(CrossAt(-60, -30));
    EXPECT_FALSE(CrossAt(25, 60)) << "the old mark is gone";

    // Unknown again (the owner forgot it): the mark goes.
    known = false;
    tick += 1000;
    view.Draw(canvas, false);
    EXPECT_EQ(YellowPixels(), 0);
}

TEST_F(EarthViewNoStation, NoStationAtAllIsNoPlaceEither)
{
    view.IsStationKnown = nullptr;
    ASSERT_TRUE(view.Prepare(nullptr, QFont()));
    EXPECT_FALSE(view.HasStation());
    QImage canvas = Canvas();
    view.Draw(canvas, true);
    EXPECT_EQ(YellowPixels(), 0);
    EXPECT_TRUE(view.StationName.isEmpty());

    ASSERT_TRUE(view.Prepare(&station, QFont()));
    EXPECT_TRUE(view.HasStation()) << "without an owner's answer a station handed in is one";
    view.Draw(canvas, true);
    EXPECT_TRUE(CrossAt(25, 60));
}
