// The level of the lines beyond a pass's edge frames, and of the edge
// frames' own, as its space views read it: the offset and gain that take a
// line's views to those of a frame's centre, whether hiss bends them
// towards each other or the level scales them, and no move where the views
// only show their noise.
#include "apt/SpaceLevel.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using apt::FrameLevel;
using apt::FrameWedges;
using apt::SpaceViews;

namespace {

// Wedges 1..8 as the generator's gain curve gives them, black, three PRT
// wedges, the patch, the back scan and wedge 16.
const FrameWedges kReference = {31, 57, 82, 108, 133, 159, 189, 210, 6, 59, 59, 59, 38, 90, 108, 108};
// Space A (dark) and space B (bright) on the reference's scale.
constexpr double kSpaceA = 15, kSpaceB = 214;
constexpr int kFrameStart = 128, kLines = 3 * apt::kFrameLines;

// The edge frame: one level, its centre's.
FrameLevel EdgeFrame()
{
    FrameLevel level;
    level.offset = 2;
    level.gain = 0.95;
    return level;
}

// Views whose lines before the first frame read at offset and gain (the
// frame's and those after it at its level), each with noise of the given
// standard deviation.
SpaceViews ViewsBeyond(double offset, double gain, double noise = 0.5, double spaceA = kSpaceA,
                       double spaceB = kSpaceB)
{
    std::mt19937 random(7);
    std::normal_distribution<double> scatter(0, noise);
    const FrameLevel frame = EdgeFrame();
    SpaceViews views;
    for (int i = 0; i < kLines; ++i) {
        const bool beyond = i < kFrameStart;
        const double o = beyond ? offset : frame.offset, g = beyond ? gain : frame.gain;
        views.a.push_back(o + g * spaceA + scatter(random));
        views.b.push_back(o + g * spaceB + scatter(random));
    }
    return views;
}

// A word of a line read as the edge frame's cubic reads it.
double AtFrameLevel(const apt::LineCalibration& how, const FrameLevel& frame, double word)
{
    return frame.offset + (word - how.offset) * frame.gain / how.gain;
}

struct BeyondCase {
    const char* name;
    double offset, gain;          // the bend of the views of the lines beyond the frame
    double readOffset, readGain;  // the level their words are read at
};

TEST(SpaceLevel, ALineBeyondTheEdgeFrameIsReadAtTheLevelItsViewsGive)
{
    const BeyondCase cases[] = {
        {"climbing, at two thirds of the level", 2, 0.63, 2, 0.63},
        {"climbing, near the full level", 2, 0.9, 2, 0.9},
        {"hiss bends the views towards their middle, which holds", 14.5, 0.85, 2, 0.95},
        {"hiss over a climb", 10, 0.6, 10, 0.6},
        {"at the frame's level", 2, 0.95, 2, 0.95},
    };
    const FrameLevel frame = EdgeFrame();
    for (const BeyondCase& c : cases) {
        const SpaceViews views = ViewsBeyond(c.offset, c.gain);
        const apt::SpaceBeyondEdge edge = apt::SpaceBeyond(views, frame, kReference, kFrameStart, true);
        ASSERT_TRUE(edge.centre.Known()) << c.name;
        for (const int line : {20, 60, 115}) {
            const apt::LineCalibration how = apt::AtSpaceLevel(views, line, 0, frame, edge.centre, {});
            ASSERT_TRUE(how.atLevel) << c.name;
            EXPECT_EQ(how.a, 0) << c.name;
            for (const double x : {kSpaceA, 110.0, kSpaceB})
                EXPECT_NEAR(AtFrameLevel(how, frame, c.readOffset + c.readGain * x), frame.offset + frame.gain * x,
                            1.0)
                    << c.name << ", line " << line << ", reference word " << x;
        }
    }
}

TEST(SpaceLevel, ViewsThatOnlyShowTheirNoiseLeaveTheFramesLevel)
{
    const FrameLevel frame = EdgeFrame();
    const SpaceViews views = ViewsBeyond(frame.offset, frame.gain, 3);
    const apt::SpaceBeyondEdge edge = apt::SpaceBeyond(views, frame, kReference, kFrameStart, true);
    EXPECT_FALSE(edge.moves);
    for (int line = 0; line < kFrameStart; line += 8) {
        const apt::LineCalibration how = apt::AtSpaceLevel(views, line, 0, frame, edge.centre, {});
        for (const double x : {kSpaceA, 110.0, kSpaceB})
            EXPECT_NEAR(AtFrameLevel(how, frame, frame.offset + frame.gain * x), frame.offset + frame.gain * x, 2.0)
                << "line " << line << ", reference word " << x;
    }
}

TEST(SpaceLevel, ALineIsReadNeitherPastTheFullLevelNorBelowHalfOfIt)
{
    const FrameLevel frame = EdgeFrame();
    const SpaceViews bright = ViewsBeyond(frame.offset, 1.2);
    const apt::SpaceBeyondEdge edge = apt::SpaceBeyond(bright, frame, kReference, kFrameStart, true);
    EXPECT_DOUBLE_EQ(apt::AtSpaceLevel(bright, 60, 0, frame, edge.centre, {}).gain, frame.gain);
    // Near black the dark view's median reads high: the level given holds.
    apt::LineCalibration given;
    given.a = 0;
    given.atLevel = true;
    given.gain = 0.2;
    const SpaceViews dim = ViewsBeyond(frame.offset, 0.3);
    const apt::LineCalibration how = apt::AtSpaceLevel(dim, 60, 0, frame, edge.centre, given);
    EXPECT_DOUBLE_EQ(how.gain, given.gain);
    EXPECT_DOUBLE_EQ(how.offset, given.offset);
}

TEST(SpaceLevel, TheMiddleOfTheViewsTellsALevelMoveFromHiss)
{
    const FrameLevel frame = EdgeFrame();
    auto beyond = [&](const SpaceViews& views, int frameStart, bool before) {
        return apt::SpaceBeyond(views, frame, kReference, frameStart, before);
    };
    // Hiss bends the views towards their middle, which holds.
    EXPECT_FALSE(beyond(ViewsBeyond(14.5, 0.85), kFrameStart, true).moves);
    EXPECT_TRUE(beyond(ViewsBeyond(2, 0.7), kFrameStart, true).moves);
    // Turned end for end, the lines after the last frame.
    SpaceViews sinking = ViewsBeyond(2, 0.7);
    std::reverse(sinking.a.begin(), sinking.a.end());
    std::reverse(sinking.b.begin(), sinking.b.end());
    EXPECT_TRUE(beyond(sinking, kFrameStart, false).moves);
    // Fewer lines beyond the frame than tell a move.
    EXPECT_FALSE(beyond(ViewsBeyond(2, 0.7), 10, true).moves);
    // Both channels infrared at night: the views lie too close together
    // to tell a level by.
    EXPECT_FALSE(beyond(ViewsBeyond(2, 0.7, 0.5, 200, 214), kFrameStart, true).centre.Known());
}

// A frame at the given gain, moving at the given slope.
FrameLevel Frame(double gain, double slope = 0)
{
    FrameLevel level;
    level.gain = gain;
    level.slope = slope;
    return level;
}

TEST(SpaceLevel, TheFramesAtFullLevelAreThoseAtOneLevelNearTheHighestGain)
{
    // A climb, a frame held below full level, two at full level, one at
    // full level too weak to measure, and a sink.
    const std::vector<FrameLevel> levels = {Frame(0.7, 0.004), Frame(0.85), Frame(1.0), Frame(0.99), Frame(1.0),
                                            Frame(0.9, -0.003)};
    const apt::FullLevelFrames full = apt::FramesAtFullLevel(levels, {true, true, true, true, false, true});
    EXPECT_EQ(full.first, 2);
    EXPECT_EQ(full.last, 3);
    EXPECT_EQ(full.afterFirst, 3);
    EXPECT_EQ(full.beforeLast, 2);
    EXPECT_EQ(apt::FramesAtFullLevel(levels, std::vector<bool>(levels.size(), false)).first, -1);
}

TEST(SpaceLevel, AFramesLinesAreReadAgainstTheViewsOfTheFrameAtFullLevelNearestThePassEdge)
{
    const std::vector<bool> all(4, true);
    // A climb before the frames at full level and a sink after them.
    const apt::FullLevelFrames between =
        apt::FramesAtFullLevel({Frame(0.7, 0.004), Frame(1.0), Frame(1.0), Frame(0.8, -0.003)}, all);
    // The first frame at full level: a signal can begin within it.
    const apt::FullLevelFrames fromFirst =
        apt::FramesAtFullLevel({Frame(1.0), Frame(1.0), Frame(0.99), Frame(0.8, -0.003)}, all);
    // One frame alone at full level: none to read it against.
    const apt::FullLevelFrames alone = apt::FramesAtFullLevel({Frame(1.0), Frame(0.8, -0.003)}, {true, true});
    EXPECT_EQ(between.ViewsFrameFor(0, 4), 1);
    EXPECT_EQ(between.ViewsFrameFor(1, 4), -1);
    EXPECT_EQ(between.ViewsFrameFor(2, 4), -1);
    EXPECT_EQ(between.ViewsFrameFor(3, 4), 2);
    EXPECT_EQ(fromFirst.ViewsFrameFor(0, 4), 1);
    EXPECT_EQ(fromFirst.ViewsFrameFor(1, 4), -1);
    EXPECT_EQ(fromFirst.ViewsFrameFor(3, 4), 2);
    EXPECT_EQ(alone.ViewsFrameFor(0, 2), -1);
    EXPECT_EQ(alone.ViewsFrameFor(1, 2), 0);
}

struct WithinFrameCase {
    const char* name;
    double offset, gain;  // the bend of the views of the edge frame's lines
    double ownGain;       // the gain the frame's wedges give them, NaN for the views' own
    double readGain;      // the gain they are read at, NaN where as given
    bool ownAtFull = false;  // the edge frame is itself at full level
};

TEST(SpaceLevel, AnEdgeFramesLineTakesItsViewsLevelWhereItStandsOutOfTheirNoise)
{
    const double asTheViews = std::nan(""), asGiven = std::nan("");
    const WithinFrameCase cases[] = {
        {"the level holds, the wedges' move was the hiss's", 2, 0.95, 0.8, 0.95},
        {"hiss bends the views towards their middle, which holds", 14.5, 0.85, 0.8, 0.95},
        {"the wedges missed a sink", 2, 0.8, 0.95, 0.8},
        {"the wedges read the level the views show", 2, 0.8, asTheViews, asGiven},
        {"the signal climbs within a frame whose wedges read full", 2, 0.6, 0.95, 0.6, true},
        {"a frame at full level whose views read higher", 2, 0.95, 0.8, asGiven, true},
        {"a frame at full level whose views read it", 2, 0.95, 0.95, asGiven, true},
    };
    // The frame at full level is the one after the edge frame, whose lines
    // are those before kFrameStart.
    const FrameLevel full = EdgeFrame();
    const int fullFrame = 1;
    for (const WithinFrameCase& c : cases) {
        const SpaceViews views = ViewsBeyond(c.offset, c.gain);
        const apt::SpacePair fullViews = apt::SpaceAtCentre(views, full, kReference, kFrameStart);
        ASSERT_TRUE(fullViews.Known()) << c.name;
        apt::LineCalibration given;
        given.a = 0;
        for (const int line : {20, 60, 115}) {
            const double ownGain = std::isnan(c.ownGain)
                                       ? apt::AtSpaceLevel(views, line, fullFrame, full, fullViews, given).gain
                                       : c.ownGain;
            const apt::LineCalibration how =
                c.ownAtFull ? apt::AtSpaceLevelWithinFullFrame(views, line, fullFrame, full, fullViews, ownGain, given)
                            : apt::AtSpaceLevelWithinFrame(views, line, fullFrame, full, fullViews, ownGain, given);
            EXPECT_EQ(how.atLevel, !std::isnan(c.readGain)) << c.name << ", line " << line;
            if (std::isnan(c.readGain))
                continue;
            EXPECT_EQ(how.a, fullFrame) << c.name;
            EXPECT_NEAR(how.gain, c.readGain, 0.01) << c.name << ", line " << line;
            EXPECT_NEAR(how.offset, full.offset, 1.0) << c.name << ", line " << line;
        }
    }
}

}  // namespace
