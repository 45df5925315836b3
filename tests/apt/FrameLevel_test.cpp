// A frame's level against the reference: one level where one explains its
// wedges, a moving one where the receiver's level climbs or sinks across
// it, and the lines beside a moving frame calibrated at their own level.
#include "apt/FrameLevel.h"
#include "apt/MovingLevel.h"
#include "apt/WedgeReference.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>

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

// The level a line is read at: its own where it has one, else that of the
// frames whose cubics read it.
double ReadGain(const apt::LineCalibration& how, const std::vector<FrameLevel>& levels)
{
    if (how.atLevel)
        return how.gain;
    const double a = levels[std::size_t(how.a)].gain;
    return how.b < 0 ? a : how.weightA * a + (1 - how.weightA) * levels[std::size_t(how.b)].gain;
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
        double gain;  // the level it is read at
    };
    const Case cases[] = {
        {10, 0.5},   // the frame's first line
        {42, 0.75},  // before its centre
        {74, 1.0},   // where the climb ends
        {120, 1.0},  // full signal
        {220, 1.0},  // beyond the last frame's centre, which holds
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ReadGain(apt::CalibrationOfLine(c.line, 10, levels, measured), levels), c.gain, 0.05)
            << "line " << c.line;
    // Where the climb holds, the climbing frame's own cubic reads its lines
    // at the full level of the frame beside it.
    const apt::LineCalibration held = apt::CalibrationOfLine(120, 10, levels, measured);
    EXPECT_EQ(held.a, 0);
    EXPECT_EQ(held.b, -1);
    EXPECT_TRUE(held.atLevel);
    // A sinking first frame is hiss fading at AOS, not a level: its lines
    // keep the frames' own cubics at their own levels.
    levels[0] = apt::LevelAcross(ReadAt([](double t) { return 1.0 - 0.4 * t / 127; }), kReference, 0.3, kTolerance);
    ASSERT_LT(levels[0].slope, 0);
    EXPECT_FALSE(apt::CalibrationOfLine(100, 10, levels, measured).atLevel);
}

TEST(FrameLevel, EveryLineWithFullSignalBesideAClimbOrASinkIsReadAtTheFullLevel)
{
    // A pass whose level climbs from `from` over its first seconds and sinks
    // back over its last, its frames at every eighth of their phase; each
    // line reads its wedge at its own level under a little noise.
    constexpr int kLines = 900;
    constexpr double kLineNoise = 0.5;
    // A level fitted to 15 wedges of 8 such lines is this close.
    constexpr double kLevelNoise = 0.01;
    std::mt19937 random(77);
    std::normal_distribution<double> noise(0, kLineNoise);
    for (const double from : {0.0, 0.3}) {
        for (int seconds = 30; seconds <= 120; ++seconds) {
            const int rampLines = 2 * seconds;
            auto levelAt = [&](int line) {
                const int fromEnd = std::min(line, kLines - 1 - line);
                return fromEnd < rampLines ? from + (1 - from) * (fromEnd + 0.5) / rampLines : 1.0;
            };
            for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                std::vector<FrameWedges> frames;
                for (int p = phase; p < kLines - apt::kFrameLines; p += apt::kFrameLines) {
                    FrameWedges frame;
                    for (std::size_t m = 0; m < frame.size(); ++m) {
                        double sum = 0;
                        for (int k = 0; k < apt::kWedgeLines; ++k)
                            sum += 2 + levelAt(p + apt::kWedgeLines * int(m) + k) * kReference[m] + noise(random);
                        frame[m] = sum / apt::kWedgeLines;
                    }
                    frames.push_back(frame);
                }
                const std::vector<double> lineNoise(frames.size(), kLineNoise);
                const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1);
                ASSERT_TRUE(settled.hasReference);
                const double fullGain = settled.levels[std::size_t((kLines / 2 - phase) / apt::kFrameLines)].gain;
                for (int line = 0; line < kLines; ++line) {
                    const double gain = ReadGain(
                        apt::CalibrationOfLine(line, phase, settled.levels, settled.greyScale), settled.levels);
                    const double truth = levelAt(line) * fullGain;
                    auto where = [&] {
                        return "climb from " + std::to_string(from) + " over " + std::to_string(seconds) +
                               " s, frames at " + std::to_string(phase) + ", line " + std::to_string(line);
                    };
                    // No line is read past the full level. A move must span two
                    // wedges to be told from a damaged one, so where the level
                    // stops moving is known to a wedge: beyond that, full signal
                    // is read at the full level, and a line of the climb no
                    // further from its own level than the full level is.
                    ASSERT_LE(gain, fullGain * (1 + kLevelNoise)) << where();
                    const int fromClimbEnd = std::abs(std::min(line, kLines - 1 - line) - rampLines);
                    if (fromClimbEnd < apt::kWedgeLines)
                        continue;
                    if (truth == fullGain) {
                        ASSERT_NEAR(gain, fullGain, kLevelNoise * fullGain) << where();
                    }
                    ASSERT_LE(std::fabs(gain - truth), fullGain - truth + kLevelNoise * fullGain) << where();
                }
            }
        }
    }
}
