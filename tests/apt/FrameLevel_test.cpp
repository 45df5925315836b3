// A frame's level against the reference: one level where one explains its
// wedges, a moving one where the receiver's level climbs or sinks across
// it, and the lines beside a moving frame calibrated at their own level.
#include "apt/FrameLevel.h"
#include "apt/MovingLevel.h"
#include "apt/WedgeReference.h"

#include <algorithm>
#include <array>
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

// A level fitted to 15 wedges of 8 lines read under kLineNoise is this close.
constexpr double kLineNoise = 0.5;
constexpr double kLevelNoise = 0.01;

// The frames of a pass whose every line reads a wedge of the reference's
// value r as read(line, r), under a little noise; the first frame starts
// at line phase.
template <class Read>
std::vector<FrameWedges> PassWedgesReadAs(Read read, int lines, int phase, std::mt19937& random,
                                          double lineNoise = kLineNoise)
{
    std::normal_distribution<double> noise(0, lineNoise);
    std::vector<FrameWedges> frames;
    for (int p = phase; p < lines - apt::kFrameLines; p += apt::kFrameLines) {
        FrameWedges frame;
        for (std::size_t m = 0; m < frame.size(); ++m) {
            double sum = 0;
            for (int k = 0; k < apt::kWedgeLines; ++k)
                sum += read(p + apt::kWedgeLines * int(m) + k, kReference[m]) + noise(random);
            frame[m] = sum / apt::kWedgeLines;
        }
        frames.push_back(frame);
    }
    return frames;
}

// The same where every line reads its wedge at its own level levelAt(line).
template <class LevelAt>
std::vector<FrameWedges> PassWedges(LevelAt levelAt, int lines, int phase, std::mt19937& random,
                                    double lineNoise = kLineNoise)
{
    return PassWedgesReadAs([&](int line, double r) { return 2 + levelAt(line) * r; }, lines, phase, random,
                            lineNoise);
}

// The level at a line of a pass of `lines` lines whose level climbs from
// `from` to full over its first rampLines lines and sinks back over its last.
double ClimbAndSinkLevel(double from, int rampLines, int lines, int line)
{
    const int fromEnd = std::min(line, lines - 1 - line);
    return fromEnd < rampLines ? from + (1 - from) * (fromEnd + 0.5) / rampLines : 1.0;
}

// The trend of the level over the frame starting at line first, as the
// sync's straight line through its swings reads it, to a standard error.
template <class LevelAt>
apt::SyncTrend SyncTrendOfFrame(LevelAt levelAt, int first, double standardError, std::mt19937& random)
{
    std::vector<double> lines, levels;
    for (int line = first; line < first + apt::kFrameLines; ++line) {
        lines.push_back(line - first);
        levels.push_back(levelAt(line));
    }
    apt::SyncTrend trend = apt::TrendThrough(lines, levels, apt::kFrameLines - 1);
    trend.move += std::normal_distribution<double>(0, standardError)(random);
    trend.standardError = standardError;
    return trend;
}

// What the sync tells of each frame of a pass of `lines` lines, the first
// at line phase, read to that standard error: a trend under 3 % holds the
// level, one over it and over three standard errors moves it.
template <class LevelAt>
apt::FramesSync SyncOfPass(LevelAt levelAt, int lines, int phase, double standardError, std::mt19937& random)
{
    apt::FramesSync sync;
    for (int first = phase; first < lines - apt::kFrameLines; first += apt::kFrameLines) {
        const apt::SyncTrend trend = SyncTrendOfFrame(levelAt, first, standardError, random);
        sync.trends.push_back(trend);
        sync.holds.push_back(std::fabs(trend.move) < 0.03);
        sync.moves.push_back(std::fabs(trend.move) > 0.03 && std::fabs(trend.move) > 3 * standardError);
    }
    return sync;
}

// The sync's median swing over each wedge's lines of the frames of a pass,
// the first at line phase, as swingAt(line) gives it, read to a part
// swingError of itself.
template <class SwingAt>
void AddWedgeSwings(apt::FramesSync& sync, SwingAt swingAt, std::size_t frames, int phase, double swingError,
                    std::mt19937& random)
{
    std::normal_distribution<double> swingNoise(0, swingError);
    for (std::size_t f = 0; f < frames; ++f) {
        std::array<double, 16>& swings = sync.wedgeSwings.emplace_back();
        for (std::size_t m = 0; m < swings.size(); ++m) {
            const int first = phase + apt::kFrameLines * int(f) + apt::kWedgeLines * int(m);
            for (int line = first; line < first + apt::kWedgeLines; ++line)
                swings[m] += swingAt(line) / apt::kWedgeLines;
            swings[m] *= 1 + swingNoise(random);
        }
    }
}

// The frames of a pass as PassWedges reads them, and their sync read to a
// part swingError: the trend over each frame, and the swing over each
// wedge's lines.
template <class LevelAt>
std::vector<FrameWedges> PassWithItsSync(LevelAt levelAt, int lines, int phase, double swingError,
                                         std::mt19937& random, std::mt19937& syncRandom, apt::FramesSync& sync)
{
    std::vector<FrameWedges> frames = PassWedges(levelAt, lines, phase, random);
    sync = SyncOfPass(levelAt, lines, phase, swingError, syncRandom);
    AddWedgeSwings(
        sync, [&](int line) { return 100 * levelAt(line); }, frames.size(), phase, swingError, syncRandom);
    return frames;
}

// Each short pass of 520 or 640 lines whose level climbs from 0, 0.3 or
// 0.6 over most of its first half and sinks over most of its second, its
// frames at every eighth of their phase, where no frame's sync holds: every
// frame moves. Its frames, settled with their sync read to 1 %, are handed
// to check with the pass's level at each line, its lines and its phase.
template <class Check>
void ForEachShortPassWhereEveryFrameMoves(unsigned seed, Check check)
{
    constexpr double kSwingError = 0.01;
    std::mt19937 random(seed), syncRandom(seed + 1);
    for (const int lines : {520, 640}) {
        for (const double from : {0.0, 0.3, 0.6}) {
            for (const int rampLines : {180, 210, 240}) {
                auto levelAt = [&](int line) { return ClimbAndSinkLevel(from, rampLines, lines, line); };
                for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                    apt::FramesSync sync;
                    std::vector<FrameWedges> frames =
                        PassWithItsSync(levelAt, lines, phase, kSwingError, random, syncRandom, sync);
                    if (std::find(sync.holds.begin(), sync.holds.end(), true) != sync.holds.end())
                        continue;  // a frame that holds votes the grey scale itself
                    const std::vector<double> lineNoise(frames.size(), kLineNoise);
                    const apt::SettledFrames settled =
                        apt::SettleOnReference(frames, lineNoise, frames.size(), -1, sync);
                    const std::string where = std::to_string(lines) + " lines, from " + std::to_string(from) +
                                              " over " + std::to_string(rampLines) + " lines, frames at " +
                                              std::to_string(phase);
                    ASSERT_TRUE(settled.hasReference) << where;
                    check(settled, levelAt, lines, phase, where);
                    if (testing::Test::HasFatalFailure())
                        return;
                }
            }
        }
    }
}

// Those frames settled on their reference, with what the sync tells where
// given.
template <class LevelAt>
apt::SettledFrames SettledPass(LevelAt levelAt, int lines, int phase, std::mt19937& random,
                               const apt::FramesSync& sync = {})
{
    std::vector<FrameWedges> frames = PassWedges(levelAt, lines, phase, random);
    const std::vector<double> lineNoise(frames.size(), kLineNoise);
    return apt::SettleOnReference(frames, lineNoise, frames.size(), -1, sync);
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

TEST(FrameLevel, AMovesSlopeErrorCoversTheMoveItsWedgesCannotTellFromAnotherKnee)
{
    // The lines before a first frame that climbs, or after a last one that
    // sinks, carry its move on at its slope, weighed against their sync's by
    // the slope's error. A move over a few wedges trades its knee for its
    // slope: the error of the fit at the chosen knee alone covered the true
    // move within two errors in 40-60 % of noisy frames, and its slope
    // outweighed the sync's where it was 5-15 errors off.
    const double perLine = 0.0083;  // a 60 s climb, as a part of the full level a line
    for (const double lineNoise : {3.0, 6.0}) {
        for (const int movingLines : {28, 40, 60}) {
            for (const bool climb : {true, false}) {
                auto gainAt = [&](double line) {
                    return 1 - perLine * (climb ? std::max(movingLines - line, 0.0)
                                                : std::max(line - (apt::kFrameLines - 1 - movingLines), 0.0));
                };
                const double end = climb ? 0 : apt::kFrameLines - 1;
                const double trueMove = (climb ? perLine : -perLine) / gainAt(end);
                std::mt19937 random(5);
                std::normal_distribution<double> noise(0, lineNoise);
                int fitted = 0, covered = 0;
                for (int frameRead = 0; frameRead < 200; ++frameRead) {
                    FrameWedges frame;
                    for (std::size_t m = 0; m < frame.size(); ++m) {
                        double sum = 0;
                        for (int k = 0; k < apt::kWedgeLines; ++k)
                            sum += 2 + gainAt(apt::kWedgeLines * double(m) + k) * kReference[m] + noise(random);
                        frame[m] = sum / apt::kWedgeLines;
                    }
                    const FrameLevel level = apt::LevelAcross(frame, kReference, lineNoise, kTolerance);
                    if (level.slope == 0)
                        continue;
                    ++fitted;
                    const double atEnd = level.GainAt(end);
                    covered += std::fabs(level.slope / atEnd - trueMove) <= 2 * level.slopeError / atEnd;
                }
                const std::string name = std::string(climb ? "a climb" : "a sink") + " over " +
                                         std::to_string(movingLines) + " lines under noise " +
                                         std::to_string(int(lineNoise));
                ASSERT_GT(fitted, 150) << name;
                EXPECT_GE(covered, 0.8 * fitted) << name;
            }
        }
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

TEST(FrameLevel, AMovesHoldIsReadAtTheFullLevelOnlyBesideTheFrameAtItAndNearIt)
{
    // A frame at full level 1 and a moving frame that holds over its first
    // 60 lines; frames start at line 10.
    struct Case {
        const char* name;
        bool movingFirst;  // the moving frame before the frame at full level
        double hold, end;  // its level over the hold and at its far end
        double read;       // the level its hold is read at
    };
    const Case cases[] = {
        {"a sink from near the full level, after it", false, 0.97, 0.5, 1.0},
        {"a sink from well short of the full level, after it", false, 0.8, 0.4, 0.8},
        {"a climb that holds on its far side from the full level", true, 0.5, 0.9, 0.5},
    };
    const std::vector<bool> measured = {true, true};
    for (const Case& c : cases) {
        const FrameWedges moving =
            ReadAt([&](double t) { return t < 60 ? c.hold : c.hold + (c.end - c.hold) * (t - 60) / 67; });
        const FrameLevel move = apt::LevelAcross(moving, kReference, 0.3, kTolerance);
        ASSERT_NE(move.slope, 0) << c.name;
        const std::vector<FrameLevel> levels =
            c.movingFirst ? std::vector<FrameLevel>{move, FrameLevel{2, 1}} : std::vector<FrameLevel>{FrameLevel{2, 1}, move};
        const int holdLine = 10 + 30 + (c.movingFirst ? 0 : apt::kFrameLines);
        EXPECT_NEAR(ReadGain(apt::CalibrationOfLine(holdLine, 10, levels, measured), levels), c.read, 0.02) << c.name;
    }
}

TEST(FrameLevel, EveryLineWithFullSignalBesideAClimbOrASinkIsReadAtTheFullLevel)
{
    // A pass whose level climbs from `from` over its first seconds and sinks
    // back over its last, its frames at every eighth of their phase.
    constexpr int kLines = 900;
    std::mt19937 random(77);
    for (const double from : {0.0, 0.3}) {
        for (int seconds = 30; seconds <= 120; ++seconds) {
            const int rampLines = 2 * seconds;
            auto levelAt = [&](int line) { return ClimbAndSinkLevel(from, rampLines, kLines, line); };
            for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                const apt::SettledFrames settled = SettledPass(levelAt, kLines, phase, random);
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

TEST(FrameLevel, AFrameReadAtOneLevelHasItsGreyScaleReadAtOneLevel)
{
    // A climb at AOS and the same sink at LOS from 0, 0.3, 0.6 and 0.8, over
    // 30 to 120 s, its frames at every eighth of their phase. A frame read
    // at one level has its cubic fitted to its grey scale as read: the last
    // few per cent of a climb ending in it would bend it, and every row
    // beside it, by a kelvin or two. Over its grey scale its level may move
    // by no more than 3 %, unless it moves over fewer than three wedges'
    // lines of those that tell its level, which the fit hardly tells from
    // damaged wedges. The pass's first and last frames have no frame beside
    // them to tell a small move from the noise of their wedges: only the
    // sync tells it them, where it is read and shows them moving. The
    // wedges read alike with the sync and without.
    constexpr int kLines = 900;
    constexpr double kLeastMove = 0.03;
    for (const double syncError : {0.0, 0.005}) {
        std::mt19937 random(11), syncRandom(12);
        for (const double from : {0.0, 0.3, 0.6, 0.8}) {
            for (int seconds = 30; seconds <= 120; seconds += 5) {
                const int rampLines = 2 * seconds;
                auto levelAt = [&](int line) { return ClimbAndSinkLevel(from, rampLines, kLines, line); };
                for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                    const apt::FramesSync sync =
                        syncError > 0 ? SyncOfPass(levelAt, kLines, phase, syncError, syncRandom) : apt::FramesSync{};
                    const apt::SettledFrames settled = SettledPass(levelAt, kLines, phase, random, sync);
                    ASSERT_TRUE(settled.hasReference);
                    for (std::size_t f = 0; f < settled.levels.size(); ++f) {
                        const bool passEnd = f == 0 || f + 1 == settled.levels.size();
                        if (!settled.greyScale[f] || !settled.levels[f].AtOneLevel() ||
                            (passEnd && (sync.moves.empty() || !sync.moves[f])))
                            continue;
                        // The lines of wedges 1..15, which tell the level, and
                        // of the grey scale, wedges 1..9, which the cubic fits.
                        const int first = phase + apt::kFrameLines * int(f);
                        int movingLines = 0;
                        for (int line = first; line < first + 15 * apt::kWedgeLines; ++line)
                            movingLines += levelAt(line) < 1.0;
                        if (movingLines < 3 * apt::kWedgeLines)
                            continue;
                        double lowest = 1, highest = 0;
                        for (int line = first; line < first + 9 * apt::kWedgeLines; ++line) {
                            lowest = std::min(lowest, levelAt(line));
                            highest = std::max(highest, levelAt(line));
                        }
                        EXPECT_LE(highest - lowest, kLeastMove * highest)
                            << (syncError > 0 ? "with the sync, " : "") << "climb from " << from << " over "
                            << seconds << " s, frames at " << phase << ", frame " << f << " moves over "
                            << movingLines << " lines";
                    }
                }
            }
        }
    }
}

TEST(FrameLevel, ALevelThatRidesOverTheWholePassIsReadAtEachLinesOwnLevel)
{
    // The receiver's level climbs from AOS to the pass's middle and sinks
    // to LOS, so that few frames or none hold one level; frames at every
    // eighth of their phase. A frame's move has one knee, so a curved ride
    // is read within a tenth of the full level, the ends of the pass too.
    constexpr double kWithin = 0.1;
    std::mt19937 random(69);
    for (const int lines : {640, 900, 1200}) {
        auto levelAt = [&](int line) { return 0.35 + 0.65 * std::sin(M_PI * (line + 0.5) / lines); };
        for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
            const apt::SettledFrames settled = SettledPass(levelAt, lines, phase, random);
            ASSERT_TRUE(settled.hasReference);
            const int middle = (lines / 2 - phase) / apt::kFrameLines;
            const double fullGain = settled.levels[std::size_t(middle)].gain /
                                    levelAt(phase + apt::kFrameLines * middle + apt::kFrameLines / 2);
            for (int line = 0; line < lines; ++line) {
                const double gain =
                    ReadGain(apt::CalibrationOfLine(line, phase, settled.levels, settled.greyScale), settled.levels);
                ASSERT_NEAR(gain / fullGain, levelAt(line), kWithin)
                    << lines << " lines, frames at " << phase << ", line " << line;
            }
        }
    }
}

TEST(FrameLevel, TwoFramesAtOneLevelAmongMovingOnesVoteTheReferenceOnlyWhereTheyAgree)
{
    // Climbs over the first and sinks over the last 120 s of a 900-line
    // pass leave two frames at one level (the first at line 48); a drop-out
    // lifts wedge 4 of one of them (still a grey scale). It must not lead
    // the reference that the other frames' wedges are repaired with.
    constexpr int kLines = 900;
    auto levelAt = [](int line) {
        const int fromEnd = std::min(line, kLines - 1 - line);
        return fromEnd < 240 ? (fromEnd + 0.5) / 240 : 1.0;
    };
    std::mt19937 random(73);
    std::vector<FrameWedges> frames = PassWedges(levelAt, kLines, 48, random);
    ASSERT_EQ(frames.size(), 6u);
    frames[3][3] += 15;
    const FrameWedges undamaged = frames[2];
    const std::vector<double> lineNoise(frames.size(), kLineNoise);
    const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1);
    ASSERT_TRUE(settled.hasReference);
    EXPECT_NEAR(frames[2][3], undamaged[3], kTolerance);
}

TEST(FrameLevel, AShortMoveThatStepsAwayFromTheLevelBesideItIsTheNoiseOfItsWedges)
{
    // A pass at full signal whose fourth frame's first three wedges read
    // 8 % to 2 % low, as the noise of a 15 dB pass can make them: they fit
    // a climb over its first 24 lines. Its sync holds, as every frame's
    // does, and the frame before it ends at the full level: a climb that
    // starts away from that level is no move of it, and every line of the
    // frame reads at the full level.
    auto wedgesReadAt = [](int line) { return line >= 384 && line < 408 ? 0.92 + 0.08 * (line - 384) / 24 : 1.0; };
    std::mt19937 random(29);
    std::vector<FrameWedges> frames = PassWedges(wedgesReadAt, 900, 0, random);
    const std::vector<double> lineNoise(frames.size(), kLineNoise);
    apt::FramesSync sync;
    sync.holds.assign(frames.size(), true);
    sync.moves.assign(frames.size(), false);
    sync.trends.assign(frames.size(), apt::SyncTrend{0, 0.005});
    const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1, sync);
    ASSERT_TRUE(settled.hasReference);
    EXPECT_EQ(settled.levels[3].slope, 0);
    const double fullGain = settled.levels[5].gain;
    for (int line = 384; line < 512; ++line) {
        const double gain =
            ReadGain(apt::CalibrationOfLine(line, 0, settled.levels, settled.greyScale), settled.levels);
        ASSERT_NEAR(gain, fullGain, kLevelNoise * fullGain) << "line " << line;
    }
    // Without the sync's word, the climb is taken as the wedges read it.
    std::vector<FrameWedges> again = PassWedges(wedgesReadAt, 900, 0, random);
    EXPECT_NE(apt::SettleOnReference(again, lineNoise, again.size(), -1).levels[3].slope, 0);
}

TEST(FrameLevel, EveryLineWithFullSignalIsReadAtTheFullLevelWhereverTheLevelClimbsOrSinks)
{
    // A pass whose level climbs from `from` at AOS, sinks to it at LOS, or
    // both, its wedges read under the line noise of a 20 dB pass and its
    // frames at every sixteenth of their phase. The sync tells which frames
    // hold their level and which move it, as the calibration reads it.
    // Two frames of four climbing by 9-12 % bend the vote of them all
    // so that both read at one level; a frame at full signal given a short
    // move by the noise of its wedges must not carry that move on past the
    // pass's end.
    constexpr double kNoise = 1.0;
    constexpr double kSyncError = 0.01;
    constexpr double kWithin = 0.03;
    enum class Ends { Aos, Los, Both };
    std::mt19937 random(5), syncRandom(6);
    for (const Ends ends : {Ends::Aos, Ends::Los, Ends::Both}) {
        for (const int lines : {520, 640, 768, 900}) {
            for (const double from : {0.6, 0.7, 0.8, 0.9}) {
                for (const int rampLines : {120, 180, 240}) {
                    auto levelAt = [&](int line) {
                        const int fromEnd = ends == Ends::Aos   ? line
                                            : ends == Ends::Los ? lines - 1 - line
                                                                : std::min(line, lines - 1 - line);
                        return fromEnd < rampLines ? from + (1 - from) * (fromEnd + 0.5) / rampLines : 1.0;
                    };
                    for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 16) {
                        std::vector<FrameWedges> frames = PassWedges(levelAt, lines, phase, random, kNoise);
                        apt::FramesSync sync;
                        std::vector<bool> full;
                        for (std::size_t f = 0; f < frames.size(); ++f) {
                            const int first = phase + apt::kFrameLines * int(f);
                            const double a = levelAt(first), b = levelAt(first + apt::kFrameLines - 1);
                            const double move = std::fabs(b - a) / ((a + b) / 2);
                            sync.holds.push_back(move < 0.03);
                            sync.moves.push_back(move > 0.03);
                            sync.trends.push_back(SyncTrendOfFrame(levelAt, first, kSyncError, syncRandom));
                            full.push_back(a == 1.0 && b == 1.0);
                        }
                        const auto fullFrame = std::find(full.begin(), full.end(), true);
                        if (fullFrame == full.end())
                            continue;  // no frame with full signal to tell its level
                        const std::vector<double> lineNoise(frames.size(), kNoise);
                        const apt::SettledFrames settled =
                            apt::SettleOnReference(frames, lineNoise, frames.size(), -1, sync);
                        ASSERT_TRUE(settled.hasReference);
                        const double fullGain = settled.levels[std::size_t(fullFrame - full.begin())].gain;
                        for (int line = 0; line < lines; ++line) {
                            const bool beyondRamp = levelAt(line - apt::kWedgeLines) == 1.0 &&
                                                    levelAt(line) == 1.0 && levelAt(line + apt::kWedgeLines) == 1.0;
                            if (!beyondRamp)
                                continue;
                            const double gain = ReadGain(
                                apt::CalibrationOfLine(line, phase, settled.levels, settled.greyScale), settled.levels);
                            ASSERT_NEAR(gain / fullGain, 1.0, kWithin)
                                << "ends " << int(ends) << ", " << lines << " lines, from " << from << " over "
                                << rampLines << " lines, frames at " << phase << ", line " << line;
                        }
                    }
                }
            }
        }
    }
}

TEST(FrameLevel, TheLinesBeyondAFrameThatMovesAcrossItCarryOnItsMoveNotAShortHoldAtTheFramesEdge)
{
    // A pass whose level climbs from `from` at AOS and sinks back to it at
    // LOS over 75-120 s, its wedges read under the line noise of a 20-30 dB
    // pass and its frames at every eighth of their phase. Where the first
    // frame lies wholly in the climb (the last in the sink), a frame's
    // darkest wedges at its start and its unread ones at its end barely
    // bend a fit of its move, which often holds over a dozen lines there.
    // Carried on from that hold, at the slope the hold bent, the lines
    // beyond read up to 6 % of the full level off.
    constexpr double kWithin = 0.03;
    std::mt19937 random(23);
    for (const double noise : {0.5, 1.0}) {
        for (const double from : {0.0, 0.3, 0.6}) {
            for (const int rampLines : {150, 180, 210, 240}) {
                for (const int lines : {900, 1200}) {
                    auto levelAt = [&](int line) { return ClimbAndSinkLevel(from, rampLines, lines, line); };
                    for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                        std::vector<FrameWedges> frames = PassWedges(levelAt, lines, phase, random, noise);
                        const std::vector<FrameWedges> asRead = frames;  // settling flattens frames
                        const std::vector<double> lineNoise(frames.size(), noise);
                        const apt::SettledFrames settled =
                            apt::SettleOnReference(frames, lineNoise, frames.size(), -1);
                        ASSERT_TRUE(settled.hasReference);
                        std::vector<FrameLevel> levels = settled.levels;
                        apt::MoveEndsThroughShortHolds(levels, asRead, settled.reference, settled.greyScale,
                                                       lineNoise);
                        const int end = phase + apt::kFrameLines * int(frames.size());
                        const double fullGain = levels[frames.size() / 2].gain;
                        const bool firstMoves = rampLines >= phase + apt::kFrameLines;
                        const bool lastMoves = lines - rampLines <= end - apt::kFrameLines;
                        for (int line = 0; line < lines; ++line) {
                            const bool beyond = line < phase ? firstMoves : line >= end && lastMoves;
                            if (!beyond || levelAt(line) < 0.3)
                                continue;
                            const double gain =
                                ReadGain(apt::CalibrationOfLine(line, phase, levels, settled.greyScale), levels);
                            ASSERT_NEAR(gain / fullGain, levelAt(line), kWithin)
                                << "noise " << noise << ", " << lines << " lines, from " << from << " over "
                                << rampLines << " lines, frames at " << phase << ", line " << line;
                        }
                    }
                }
            }
        }
    }
}

TEST(FrameLevel, AFrameTooWeakToReadAtThePassesStartCarriesOnTheMoveBesideIt)
{
    // Frame 0 is no grey scale: the signal only begins to climb in it.
    // Frame 1 climbs to line 48 and frame 2 holds the full level; at the
    // pass's end frame 4 sinks and frame 5 is too weak to read.
    FrameLevel climb;
    climb.gain = 0.8;
    climb.slope = 0.004;
    climb.climb = true;
    climb.knee = 48;
    FrameLevel sink = climb;
    sink.climb = false;
    sink.slope = -0.004;
    sink.knee = 80;
    const std::vector<FrameLevel> levels = {FrameLevel{}, climb, FrameLevel{}, FrameLevel{}, sink, FrameLevel{}};
    const std::vector<bool> measured = {false, true, true, true, true, false};
    for (const int line : {40, 100}) {
        const apt::LineCalibration how = apt::CalibrationOfLine(line, 0, levels, measured);
        ASSERT_TRUE(how.atLevel) << "line " << line;
        EXPECT_NEAR(how.gain, climb.GainAt(0) + climb.slope * (line - 128), 1e-9) << "line " << line;
    }
    for (const int line : {5 * 128 + 20, 5 * 128 + 90}) {
        const apt::LineCalibration how = apt::CalibrationOfLine(line, 0, levels, measured);
        ASSERT_TRUE(how.atLevel) << "line " << line;
        EXPECT_NEAR(how.gain, std::max(sink.GainAt(127) + sink.slope * (line - 4 * 128 - 127), 0.1), 1e-9)
            << "line " << line;
    }
}

TEST(FrameLevel, TheLinesBeyondTheWholeFramesFollowTheirSyncBesideAFrameAtOneLevel)
{
    // Three frames at one level from line 96. The sync climbs over the 96
    // lines before them from 0.8 of their level, and sinks over the 96
    // lines after them, from line 480, to 0.5 at line 575.
    apt::SyncRamps ramps;
    ramps.before = {true, true, 96, 0.2 / 96};
    ramps.after = {true, false, 479, -0.5 / 96};
    const std::vector<bool> measured = {true, true, true};
    struct Case {
        const char* name;
        int line;
        std::vector<FrameLevel> levels;
        double gain;  // where read at a level of its own, else NaN
    };
    FrameLevel signalBegins;
    signalBegins.signalEdge = true;
    FrameLevel climb;
    climb.slope = 0.002;
    climb.climb = true;
    climb.knee = 20;
    const std::vector<FrameLevel> atOneLevel(3);
    const Case cases[] = {
        {"a line before the first frame", 0, atOneLevel, 0.8},
        {"a line after the last frame", 570, atOneLevel, 0.5 + 0.5 * 5 / 96},
        {"a line of the first frame", 100, atOneLevel, NAN},
        // A first frame in which the signal begins has no level to follow.
        {"a line before a frame in which the signal begins", 0, {signalBegins, {}, {}}, NAN},
        // A first frame that climbs carries its own move on.
        {"a line before a climbing frame", 0, {climb, {}, {}}, climb.GainAt(0) - climb.slope * 96},
    };
    for (const Case& c : cases) {
        const apt::LineCalibration how = apt::CalibrationOfLine(c.line, 96, c.levels, measured, ramps);
        EXPECT_EQ(how.atLevel, !std::isnan(c.gain)) << c.name;
        if (how.atLevel) {
            EXPECT_NEAR(how.gain, c.gain, 0.01) << c.name;
        }
    }
    // Without the sync's ramps they read at the frame's level.
    EXPECT_FALSE(apt::CalibrationOfLine(0, 96, atOneLevel, measured).atLevel);
}

TEST(FrameLevel, WhereTheSyncPlacesAKneeWithinTheEdgeFrameNearerItsEdgeThanItsWedgesCanTheSyncReadsTheLinesShortOfIt)
{
    // Three frames from line 96. The sync climbs to the first frame's level
    // until its line 10, by a fiftieth a line, and sinks from the last
    // frame's line 118 (line 469) so. Its wedges can place a climb's knee
    // no nearer its first line than 16, a sink's no nearer its last than 103.
    apt::SyncRamps ramps;
    ramps.before = {true, true, 106, 0.02};
    ramps.after = {true, false, 469, -0.02};
    const std::vector<bool> measured = {true, true, true};
    FrameLevel climbToBound, climbTo40, sinkFromBound;
    climbToBound.climb = climbTo40.climb = true;
    climbToBound.slope = climbTo40.slope = 0.004;
    climbToBound.knee = 16;
    climbTo40.knee = 40;
    sinkFromBound.slope = -0.004;
    sinkFromBound.knee = 103;
    const std::vector<FrameLevel> atOneLevel(3);
    struct Case {
        const char* name;
        int line;
        std::vector<FrameLevel> levels;
        double gain;  // where read at a level of its own, else NaN
    };
    const Case cases[] = {
        {"a first frame's line short of the knee", 100, atOneLevel, 1 - 0.02 * 6},
        {"a first frame's line past the knee", 110, atOneLevel, NAN},
        {"a line before a frame whose wedges climb to the nearest knee they place", 90,
         {climbToBound, {}, {}}, climbToBound.GainAt(16) * (1 - 0.02 * 16)},
        {"a last frame's line past the knee, its wedges sinking from the nearest they place", 475,
         {{}, {}, sinkFromBound}, sinkFromBound.GainAt(103) * (1 - 0.02 * 6)},
        // Wedges that place their knee further in tell the move themselves.
        {"a line before a frame whose wedges climb to line 40", 90, {climbTo40, {}, {}},
         climbTo40.GainAt(0) - climbTo40.slope * 6},
    };
    for (const Case& c : cases) {
        const apt::LineCalibration how = apt::CalibrationOfLine(c.line, 96, c.levels, measured, ramps);
        EXPECT_EQ(how.atLevel, !std::isnan(c.gain)) << c.name;
        if (how.atLevel) {
            EXPECT_NEAR(how.gain, c.gain, 1e-9) << c.name;
        }
    }
}

TEST(FrameLevel, WhereTheSyncPlacesTheEdgeFramesKneeWhereItsWedgesCannotTheLinesPastItFollowTheSync)
{
    // A pass whose level climbs from `from` over its first 60 lines and
    // sinks back over its last 60 (30 s ramps), the first frame placed so
    // that the climb ends at each of its first 15 lines and the last so
    // that the sink starts at each of its last 23: too few of their wedges
    // move for a fit to show it, yet the wedge or two that do bend a fitted
    // move back over lines that hold. The sync of the lines beyond and of
    // the frame's own lines place the knee. Every line past it, sent at 0.3
    // of the level or more, is read within 0.03 of its level.
    constexpr int kRampLines = 60;
    constexpr double kWithin = 0.03;
    std::mt19937 random(29);
    for (const double noise : {0.5, 1.0, 2.0}) {
        for (const double from : {0.0, 0.3, 0.6}) {
            for (int climbEnd = 1; climbEnd <= apt::kUnseenClimbLines; climbEnd += 2) {
                const int sinkStart = apt::kFrameLines - 1 - apt::kUnseenSinkLines + (climbEnd * 3) % 23;
                const int phase = kRampLines - climbEnd, lastStart = phase + 5 * apt::kFrameLines;
                const int lines = lastStart + sinkStart + kRampLines;
                auto levelAt = [&](int line) {
                    const int fromEnd = std::min(line, lines - 1 - line);
                    return fromEnd < kRampLines ? from + (1 - from) * fromEnd / double(kRampLines) : 1.0;
                };
                std::vector<FrameWedges> frames = PassWedges(levelAt, lines, phase, random, noise);
                ASSERT_EQ(frames.size(), 6u);
                const std::vector<FrameWedges> asRead = frames;  // settling flattens frames
                const std::vector<double> lineNoise(frames.size(), noise);
                const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1);
                ASSERT_TRUE(settled.hasReference);
                std::vector<FrameLevel> levels = settled.levels;
                apt::MoveEndsThroughShortHolds(levels, asRead, settled.reference, settled.greyScale, lineNoise);
                const double perLine = (1 - from) / kRampLines;
                apt::SyncRamps ramps;
                ramps.before = {true, true, double(kRampLines), perLine};
                ramps.after = {true, false, double(lastStart + sinkStart), -perLine};
                ramps.withinFrames.resize(frames.size());
                ramps.withinFrames.front() = {true, true, double(climbEnd), perLine};
                ramps.withinFrames.back() = {true, false, double(sinkStart), -perLine};
                apt::HoldEndsBesideUnseenMoves(levels, asRead, settled.reference, settled.greyScale, lineNoise,
                                               ramps, phase);
                const double fullGain = levels[2].gain;
                for (int line = 0; line < lines; ++line) {
                    if (levelAt(line) == 1.0 || levelAt(line) < 0.3)
                        continue;
                    const double gain =
                        ReadGain(apt::CalibrationOfLine(line, phase, levels, settled.greyScale, ramps), levels);
                    ASSERT_NEAR(gain / fullGain, levelAt(line), kWithin)
                        << "noise " << noise << ", from " << from << ", climb to line " << climbEnd
                        << " of the first frame, sink from line " << sinkStart << " of the last, line " << line;
                }
            }
        }
    }
    // A sink from 1 to 0.6 over a pass's last 180 lines, from the last
    // frame's line 30. Where both syncs place its knee as late as line 111,
    // the wedges that move over the lines before tell that it moved there:
    // the lines past that knee carry on the wedges' move, not the sync's.
    for (const double noise : {0.5, 1.0, 2.0}) {
        constexpr int kPhase = 40, kLastStart = kPhase + 5 * apt::kFrameLines, kLines = kLastStart + 30 + 180;
        auto levelAt = [](int line) { return std::min(1.0, 0.6 + 0.4 * (kLines - 1 - line) / 180.0); };
        std::vector<FrameWedges> frames = PassWedges(levelAt, kLines, kPhase, random, noise);
        const std::vector<FrameWedges> asRead = frames;
        const std::vector<double> lineNoise(frames.size(), noise);
        const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1);
        ASSERT_TRUE(settled.hasReference);
        std::vector<FrameLevel> levels = settled.levels;
        apt::SyncRamps ramps;
        ramps.after = {true, false, kLastStart + 111.0, -0.005};
        ramps.withinFrames.resize(frames.size());
        ramps.withinFrames.back() = {true, false, 111, -0.005};
        apt::HoldEndsBesideUnseenMoves(levels, asRead, settled.reference, settled.greyScale, lineNoise, ramps,
                                       kPhase);
        const double fullGain = levels[2].gain;
        for (int line = kLastStart + 112; line < kLines; ++line) {
            const double gain =
                ReadGain(apt::CalibrationOfLine(line, kPhase, levels, settled.greyScale, ramps), levels);
            ASSERT_NEAR(gain / fullGain, levelAt(line), kWithin) << "noise " << noise << ", line " << line;
        }
    }
}

TEST(FrameLevel, AFramesSyncLendsItTheFullLevelOnlyOfAFrameAtOneLevelBesideIt)
{
    // Three frames from line 0; the sync of the first climbs to the level
    // of the second, which it holds from line 80 of the first.
    apt::SyncRamps ramps;
    ramps.withinFrames = {{true, true, 80, 0.001}, {}, {}};
    const std::vector<bool> measured = {true, true, true};
    FrameLevel moving;
    moving.slope = 0.002;
    moving.climb = true;
    moving.knee = 20;
    FrameLevel signalBegins;
    signalBegins.signalEdge = true;
    const std::vector<FrameLevel> atOneLevel(3);
    struct Case {
        const char* name;
        std::vector<FrameLevel> levels;
        int line;
        int a, b;        // the cubics that read it
        double weightA;  // where b >= 0
    };
    const Case cases[] = {
        {"a line the sync holds", atOneLevel, 100, 1, -1, 1},
        {"a line between the centre and the knee", atOneLevel, 72, 0, 1, (80 - 72) / (80 - apt::kFrameCentre)},
        {"a line before the centre", atOneLevel, 30, 0, -1, 1},
        {"a line of the frame at the full level", atOneLevel, 140, 1, -1, 1},
        // No full level to lend: the frame beside it moves, or the signal
        // begins in the frame itself.
        {"beside a moving frame", {{}, moving, {}}, 100, 0, -1, 1},
        {"a frame in which the signal begins", {signalBegins, {}, {}}, 100, 0, 1, (192 - 100) / 128.0},
    };
    for (const Case& c : cases) {
        const apt::LineCalibration how = apt::CalibrationOfLine(c.line, 0, c.levels, measured, ramps);
        EXPECT_EQ(how.a, c.a) << c.name;
        EXPECT_EQ(how.b, c.b) << c.name;
        if (c.b >= 0) {
            EXPECT_NEAR(how.weightA, c.weightA, 1e-9) << c.name;
        }
    }
}

TEST(FrameLevel, TheLinesOfAFrameWhoseSyncReachesTheFullLevelBesideItAreReadAtThatLevel)
{
    // A pass whose level climbs from `from` at AOS and sinks back at LOS
    // under hiss that fades as it climbs and rises as it sinks, as an FM
    // receiver's does; from 1, the hiss alone. The hiss adds to the carrier
    // before its envelope is taken: it lifts a dark wedge more than a white
    // one, and bends the grey scale of a frame it fades over to one level,
    // or to a move away from the full level, read lower. The sync's swing
    // shrinks under it as under a lower level, and is read to 1 %.
    constexpr int kLines = 900;
    constexpr double kHiss = 40;  // on the wedges' scale, with white at 212
    constexpr double kSwingError = 0.01;
    constexpr double kWithin = 0.03;
    std::mt19937 random(9), syncRandom(10);
    for (const double from : {0.7, 0.8, 0.9, 1.0}) {
        for (int rampLines = 60; rampLines <= 240; rampLines += 20) {
            auto levelAt = [&](int line) { return ClimbAndSinkLevel(from, rampLines, kLines, line); };
            auto hissAt = [&](int line) { return kHiss * (1 - ClimbAndSinkLevel(0, rampLines, kLines, line)); };
            auto read = [&](int line, double r) { return std::hypot(2 + levelAt(line) * r, hissAt(line)); };
            auto swingAt = [&](int line) { return read(line, 225) - read(line, 15); };
            for (int phase = 0; phase < apt::kFrameLines; phase += apt::kFrameLines / 8) {
                std::vector<FrameWedges> frames = PassWedgesReadAs(read, kLines, phase, random);
                apt::FramesSync sync = SyncOfPass(swingAt, kLines, phase, kSwingError, syncRandom);
                AddWedgeSwings(sync, swingAt, frames.size(), phase, kSwingError, syncRandom);
                const std::vector<double> lineNoise(frames.size(), kLineNoise);
                const apt::SettledFrames settled = apt::SettleOnReference(frames, lineNoise, frames.size(), -1, sync);
                ASSERT_TRUE(settled.hasReference);
                apt::SyncRamps ramps;
                ramps.withinFrames = apt::SyncRampsWithinFrames(sync);
                const double fullGain = settled.levels[std::size_t((kLines / 2 - phase) / apt::kFrameLines)].gain;
                for (int line = 0; line < kLines; ++line) {
                    const int before = line - apt::kWedgeLines, after = line + apt::kWedgeLines;
                    const bool fullSignal = levelAt(before) == 1.0 && levelAt(after) == 1.0 && hissAt(before) == 0 &&
                                            hissAt(after) == 0;
                    if (!fullSignal)
                        continue;
                    const double gain = ReadGain(
                        apt::CalibrationOfLine(line, phase, settled.levels, settled.greyScale, ramps), settled.levels);
                    ASSERT_NEAR(gain / fullGain, 1.0, kWithin) << "from " << from << " over " << rampLines
                                                               << " lines, frames at " << phase << ", line " << line;
                }
            }
        }
    }
}

TEST(FrameLevel, WhereEveryFrameMovesTheFramesReadAtTheirSyncsLevelsVoteTheGreyScale)
{
    // Every frame's move bends the vote of them all. The sync's swing over
    // each wedge's lines, read to 1 %, tells the level each wedge was read
    // at; that 1 % moves white by two grey levels.
    constexpr double kSwingTolerances = 1.5;
    auto check = [&](const apt::SettledFrames& settled, auto, int, int, const std::string& where) {
        const FrameLevel shape = apt::LevelAgainst(settled.reference, kReference);
        for (std::size_t m = 0; m < 15; ++m)
            ASSERT_NEAR(settled.reference[m], shape.Expected(kReference, m), kSwingTolerances * kTolerance * shape.gain)
                << where << ", wedge " << m + 1;
    };
    ForEachShortPassWhereEveryFrameMoves(7, check);
}

TEST(FrameLevel, WhereEveryFrameMovesTheLinesWithFullSignalAreReadAtTheLevelTheirFrameReaches)
{
    // No frame holds the full level, and the top of the climb lies in a
    // moving frame's hold, above the level at any frame's centre. Each cubic
    // that reads a line reads it at a level that, against its frame's own
    // at the frame's centre, must be the line's.
    constexpr double kWithin = 0.03;
    ForEachShortPassWhereEveryFrameMoves(21, [&](const apt::SettledFrames& settled, auto levelAt, int lines, int phase,
                                                 const std::string& where) {
        // The level frame q's cubic reads a line at, read at gain.
        auto levelRead = [&](int q, double gain) {
            const int centre = phase + apt::kFrameLines * q + apt::kFrameLines / 2;
            const double atCentre = (levelAt(centre - 1) + levelAt(centre)) / 2;
            return gain / settled.levels[std::size_t(q)].gain * atCentre;
        };
        for (int line = 0; line < lines; ++line) {
            if (levelAt(line - apt::kWedgeLines) < 1.0 || levelAt(line + apt::kWedgeLines) < 1.0)
                continue;
            const apt::LineCalibration how = apt::CalibrationOfLine(line, phase, settled.levels, settled.greyScale);
            auto readOn = [&](int q) {
                return levelRead(q, how.atLevel ? how.gain : settled.levels[std::size_t(q)].gain);
            };
            const double level =
                how.b < 0 ? readOn(how.a) : how.weightA * readOn(how.a) + (1 - how.weightA) * readOn(how.b);
            ASSERT_NEAR(level, 1.0, kWithin) << where << ", line " << line;
        }
    });
}
