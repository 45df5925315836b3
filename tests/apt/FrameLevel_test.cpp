// A frame's level against the reference: one level where one explains its
// wedges, a moving one where the receiver's level climbs or sinks across
// it, and the lines beside a moving frame calibrated at their own level.
#include "apt/FrameLevel.h"
#include "apt/MovingLevel.h"

#include <gtest/gtest.h>

using apt::FrameLevel;
using apt::FrameWedges;

namespace {

// Wedges 1..8 as the generator's gain curve gives them, black, three PRT
// wedges, the patch, the back scan and wedge 16 naming channel 4.
const FrameWedges kReference = {31, 57, 82, 108, 133, 159, 189, 210, 6, 59, 59, 59, 38, 90, 108, 108};
// Five grey levels on the reference's scale.
const double kTolerance = 5.0 / 255 * (kReference[7] - kReference[8]);

// The reference read at a gain that follows gainAt(line of the frame).
template <class GainAt>
FrameWedges ReadAt(GainAt gainAt, double offset = 2)
{
    FrameWedges frame;
    for (std::size_t m = 0; m < frame.size(); ++m)
        frame[m] = offset + gainAt(apt::WedgeCentre(m)) * kReference[m];
    return frame;
}

}  // namespace

TEST(FrameLevel, OneLevelWhereOneExplainsTheWedgesAMovingOneWhereOnlyThatDoes)
{
    struct Case {
        const char* name;
        FrameWedges frame;
        bool moves;
        bool undamaged = true;
    };
    FrameWedges damaged = ReadAt([](double) { return 0.7; });
    damaged[3] += 40;  // a drop-out in one wedge
    FrameWedges signalEnds = ReadAt([](double) { return 0.9; });
    signalEnds[14] = signalEnds[15] = 4;  // the signal stops in wedge 15
    const Case cases[] = {
        {"one level", ReadAt([](double) { return 0.7; }), false},
        {"a level that moves by a grey level across the frame", ReadAt([](double t) { return 0.9 + 0.004 * t / 127; }),
         false},
        {"one wedge damaged", damaged, false, false},
        {"a signal that ends in the frame", signalEnds, false, false},
        {"a climb across the frame", ReadAt([](double t) { return 0.4 + 0.5 * t / 127; }), true},
        {"a climb that holds from line 40", ReadAt([](double t) { return t < 40 ? 0.5 + 0.5 * t / 40 : 1.0; }), true},
        {"a sink from line 80", ReadAt([](double t) { return t > 80 ? 1.0 - 0.6 * (t - 80) / 47 : 1.0; }), true},
    };
    for (const Case& c : cases) {
        const FrameLevel level = apt::LevelAcross(c.frame, kReference, 0.3, kTolerance);
        EXPECT_EQ(level.slope != 0, c.moves) << c.name;
        // The level explains wedges 1..15 of every undamaged frame.
        for (std::size_t m = 0; c.undamaged && m < 15; ++m)
            EXPECT_NEAR(level.Expected(kReference, m), c.frame[m], kTolerance * level.gain) << c.name << " wedge " << m + 1;
    }
}

TEST(FrameLevel, TheLinesBesideAClimbFollowItUntilItReachesTheFullLevel)
{
    // Frame 0 climbs from half level at its start to full at line 64, frame 1
    // holds full level; frames start at line 10.
    const FrameWedges climb = ReadAt([](double t) { return t < 64 ? 0.5 + 0.5 * t / 64 : 1.0; });
    std::vector<FrameLevel> levels = {apt::LevelAcross(climb, kReference, 0.3, kTolerance), FrameLevel{2, 1}};
    ASSERT_GT(levels[0].slope, 0);
    const std::vector<bool> measured = {true, true};
    struct Case {
        int line;
        apt::LineCalibration::Kind kind;
        double gain;  // for AtLevel
    };
    const Case cases[] = {
        {10, apt::LineCalibration::AtLevel, 0.5},    // the frame's first line
        {42, apt::LineCalibration::AtLevel, 0.75},   // before its centre, carried on
        {74, apt::LineCalibration::AtLevel, 1.0},    // where the climb ends
        {120, apt::LineCalibration::FrameAlone, 0},  // full signal: the full frame alone
        {220, apt::LineCalibration::Blend, 0},       // beyond the last frame's centre, which holds
    };
    for (const Case& c : cases) {
        const apt::LineCalibration how = apt::CalibrationOfLine(c.line, 10, levels, measured);
        EXPECT_EQ(how.kind, c.kind) << "line " << c.line;
        if (c.kind == apt::LineCalibration::AtLevel) {
            EXPECT_NEAR(how.gain, c.gain, 0.05) << "line " << c.line;
        } else if (c.kind == apt::LineCalibration::FrameAlone) {
            EXPECT_EQ(how.frame, 1) << "line " << c.line;
        }
    }
    // A sinking first frame is hiss fading at AOS, not a level: lines before
    // its centre keep the frames' own cubics.
    levels[0] = apt::LevelAcross(ReadAt([](double t) { return 1.0 - 0.4 * t / 127; }), kReference, 0.3, kTolerance);
    ASSERT_LT(levels[0].slope, 0);
    EXPECT_EQ(apt::CalibrationOfLine(10, 10, levels, measured).kind, apt::LineCalibration::Blend);
}
