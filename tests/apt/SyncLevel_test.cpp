// The receiver's level read from the lines' sync, which scales with it
// whatever the scene: whether it holds over a frame tells a frame at one
// level where every frame's wedges seem to move against their vote.
#include "apt/APT.h"
#include "apt/SyncLevel.h"
#include "apt/TelemetryFrame.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Line = std::array<double, 2080>;

// Sync A at a level, as the demodulator gives it under noise: high words
// about 225 and low words about 15 at full level. Hiss in the receiver's
// band adds to the carrier before its envelope is taken, and lifts the
// low words more than the high ones.
Line SyncAt(double level, double noise, std::mt19937& random, double hiss = 0)
{
    std::normal_distribution<double> gauss(0, noise), band(0, hiss);
    Line line{};
    for (int k = 0; k < 7; ++k) {
        line[std::size_t(2 + 4 * k)] = line[std::size_t(3 + 4 * k)] = 15 * level;
        line[std::size_t(4 + 4 * k)] = line[std::size_t(5 + 4 * k)] = 225 * level;
    }
    for (int w = 0; w < 39; ++w) {
        double& word = line[std::size_t(w)];
        if (hiss > 0)
            word = std::hypot(word + band(random), band(random));
        word += gauss(random);
    }
    return line;
}

// Lines of sync and the store's pointers to them, null where a line is
// missing.
struct SyncLines {
    std::vector<Line> lines;
    std::vector<const double*> pointers;
};

// count lines whose level follows levelAt(line), every line stored.
template <typename LevelAt>
SyncLines PassAt(int count, LevelAt levelAt, double noise, std::mt19937& random)
{
    SyncLines pass;
    for (int i = 0; i < count; ++i)
        pass.lines.push_back(SyncAt(levelAt(i), noise, random));
    for (const Line& line : pass.lines)
        pass.pointers.push_back(line.data());
    return pass;
}

// A frame of 128 lines whose level follows levelAt(line of the frame),
// one line missing from the store.
SyncLines FrameAt(double (*levelAt)(int), double noise, std::mt19937& random)
{
    SyncLines frame = PassAt(128, levelAt, noise, random);
    frame.pointers[40] = nullptr;
    return frame;
}

}  // namespace

TEST(SyncLevel, TheSwingScalesWithTheLevelAndReadsAlikeOnceClampedToTheGreyScale)
{
    // Under strong noise a third of the low words fall below 0 and some high
    // ones above 255: the image build clamps them there, and the cache keeps
    // them so. A line must tell the same level before and after.
    std::mt19937 random(7);
    for (const double level : {0.4, 1.0, 1.1}) {
        double sum = 0;
        for (int n = 0; n < 200; ++n) {
            Line line = SyncAt(level, 30, random);
            const double swing = apt::SyncSwing(line.data());
            for (double& word : line)
                word = std::clamp(word, 0.0, 255.0);
            EXPECT_EQ(apt::SyncSwing(line.data()), swing) << "level " << level;
            sum += swing;
        }
        EXPECT_NEAR(sum / 200, 210 * level, 0.03 * 210 * level) << "level " << level;
    }
}

TEST(SyncLevel, AFrameHoldsItsLevelOrMovesItOnlyAsTheSwingDoes)
{
    // A move of less than 3 % holds the level; one of more, at three
    // standard errors, moves it. A sink of 9 % over a frame's last 26 lines
    // moves the swing by 5 %: read as holding, or as neither, it could hide
    // in a vote of the frames bent by those moving beside it.
    struct Case {
        const char* name;
        double (*levelAt)(int);
        double moveLeast, moveMost;  // the move read, as a part of the level
        bool holds, moves;
    };
    const Case cases[] = {
        {"one level", [](int) { return 1.0; }, -0.02, 0.02, true, false},
        {"a drift of 1 % across the frame", [](int i) { return 1.0 - 0.01 * i / 127; }, -0.03, 0.01, true, false},
        {"a sink of 9 % over the last 26 lines", [](int i) { return i < 102 ? 1.0 : 1.0 - 0.09 * (i - 101) / 26; },
         -0.07, -0.03, false, true},
        {"a sink of 15 % over the last 47 lines", [](int i) { return i < 80 ? 1.0 : 1.0 - 0.15 * (i - 80) / 47; },
         -0.16, -0.08, false, true},
        {"a climb of 20 % over the first 52 lines", [](int i) { return i < 52 ? 0.8 + 0.2 * i / 52 : 1.0; }, 0.12,
         0.25, false, true},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (const double noise : {5.0, 15.0, 30.0}) {
            const SyncLines frame = FrameAt(c.levelAt, noise, random);
            const apt::SyncTrend trend = apt::SyncTrendOver(frame.pointers);
            // Read within the move's range; under heavy noise, give or take
            // two of its standard errors.
            const double slack = noise > 15 ? 2 * trend.standardError : 0;
            EXPECT_GE(trend.move, c.moveLeast - slack) << c.name << ", noise " << noise;
            EXPECT_LE(trend.move, c.moveMost + slack) << c.name << ", noise " << noise;
            EXPECT_LT(trend.standardError, 0.03) << c.name << ", noise " << noise;
            // The same frame as the second of a pass, behind one of another level.
            std::vector<const double*> pass(128, nullptr);
            pass.insert(pass.end(), frame.pointers.begin(), frame.pointers.end());
            const apt::FramesSync sync = apt::SyncOverFrames(pass, 0, 2);
            if (noise <= 15) {
                EXPECT_EQ(sync.holds[1], c.holds) << c.name << ", noise " << noise;
                EXPECT_EQ(sync.moves[1], c.moves) << c.name << ", noise " << noise;
            } else if (!c.moves) {
                // Under heavy noise a short move can pass for neither; a
                // level that holds never passes for one that moves.
                EXPECT_FALSE(sync.moves[1]) << c.name << ", noise " << noise;
            }
        }
    }
    // Lines that tell nothing give no trend, and tell neither.
    EXPECT_TRUE(std::isnan(apt::SyncTrendOver(std::vector<const double*>(128, nullptr)).move));
    const apt::FramesSync none = apt::SyncOverFrames(std::vector<const double*>(100, nullptr), 0, 1);
    EXPECT_FALSE(none.holds[0]);
    EXPECT_FALSE(none.moves[0]);
}

TEST(SyncLevel, TheImageBuildClampsSyncWordsBeyondTheGreyScaleAndRepairsOthers)
{
    // Repaired from their neighbours, the sync words of a noisy line would
    // lose the swing that tells its level.
    TAPT apt;
    apt.AllocLines(300);
    for (int i = 0; i < 300; ++i)
        for (int w = 0; w < 2080; ++w)
            apt.LineStore[i][w] = 100;
    apt.LineStore[150][4] = 300;
    apt.LineStore[150][2] = -20;
    apt.LineStore[150][1500] = 300;
    apt.SaveImage(2);
    EXPECT_EQ(apt.LineStore[150][4], 255);
    EXPECT_EQ(apt.LineStore[150][2], 0);
    EXPECT_EQ(apt.LineStore[150][1500], 100) << "a video word is repaired from its neighbours";
}

TEST(SyncLevel, TheLinesBeyondTheWholeFramesMoveOnlyAsTheirSwingClimbsToTheFirstOrSinksFromTheLast)
{
    // 96 lines before the first frame and its first 64 lines, or the last
    // frame's last 64 lines and 96 after it; the frame's level is 1.
    struct Case {
        const char* name;
        double (*levelAt)(int);  // at a line of the 96
        bool before;              // the first frame, else the last
        bool moves;
        double (*hissAt)(int) = nullptr;  // a line's hiss over the noise, where given
    };
    const Case cases[] = {
        {"a climb from 0.8 to the first frame", [](int i) { return 0.8 + 0.2 * i / 96; }, true, true},
        {"a climb from 0.7 that holds from line 50", [](int i) { return i < 50 ? 0.7 + 0.3 * i / 50 : 1.0; }, true,
         true},
        {"a sink from the last frame to 0.8", [](int i) { return 1.0 - 0.2 * (i + 1) / 96; }, false, true},
        {"a sink to 0.6 from line 40 after it", [](int i) { return i < 40 ? 1.0 : 1.0 - 0.4 * (i - 39) / 56; }, false,
         true},
        {"one level", [](int) { return 1.0; }, true, false},
        {"a drift of 1 %", [](int i) { return 0.99 + 0.01 * i / 96; }, true, false},
        // Hiss fading at AOS, its swing falling to the first frame, is no
        // climb of the signal; nor is a swing rising after the last frame.
        {"a swing falling to the first frame", [](int i) { return 1.2 - 0.2 * i / 96; }, true, false},
        {"a swing rising after the last frame", [](int i) { return 1.0 + 0.2 * (i + 1) / 96; }, false, false},
        // An FM receiver's hiss falling at AOS, its level held: the hiss
        // lifts the low words, and the swing climbs as it falls. So does
        // it sink as hiss rises after the last frame.
        {"hiss falling to the first frame", [](int) { return 1.0; }, true, false,
         [](int i) { return i < 60 ? 40.0 * (60 - i) / 60 : 0.0; }},
        {"hiss rising after the last frame", [](int) { return 1.0; }, false, false,
         [](int i) { return i > 36 ? 40.0 * (i - 36) / 60 : 0.0; }},
        // The last run of lines read low by its noise alone.
        {"the last run of lines low", [](int i) { return i < 88 ? 1.0 : 0.9; }, false, false},
    };
    std::mt19937 random(13);
    for (const Case& c : cases) {
        for (const double noise : {5.0, 15.0}) {
            // The pass's lines from line 0: the 96 and the frame's 64 in order.
            std::vector<Line> lines;
            for (int i = 0; i < 160; ++i) {
                const int of96 = c.before ? i : i - 64;
                const bool of = of96 >= 0 && of96 < 96;
                lines.push_back(
                    SyncAt(of ? c.levelAt(of96) : 1.0, noise, random, of && c.hissAt ? c.hissAt(of96) : 0.0));
            }
            std::vector<const double*> pass;
            for (const Line& line : lines)
                pass.push_back(line.data());
            const apt::EndRamp ramp = c.before ? apt::SyncRampOver(pass, 0, 96, 160, true)
                                               : apt::SyncRampOver(pass, 0, 64, 160, false);
            EXPECT_EQ(ramp.moves, c.moves) << c.name << ", noise " << noise;
            for (int i = 0; c.moves && i < 96; i += 19)
                EXPECT_NEAR(ramp.At(c.before ? i : i + 64), c.levelAt(i), 0.03)
                    << c.name << ", noise " << noise << ", line " << i;
        }
    }
    // Too few lines tell nothing.
    std::mt19937 few(3);
    const Line a = SyncAt(0.5, 5, few), b = SyncAt(1.0, 5, few);
    EXPECT_FALSE(apt::SyncRampOver({a.data(), b.data()}, 0, 1, 2, true).moves);
}

TEST(SyncLevel, AClimbEndingInTheFirstFramesFirstLinesOrASinkStartingInTheLastFramesLastIsReadOnTheSync)
{
    // Too few of the frame's wedges move for them to show such a move, and
    // the lines beyond the frame that the demodulator has settled on are
    // few: its knee lies within the frame's lines. The level moves by a
    // sixtieth a line, as over a 30 s climb from no signal.
    struct Case {
        const char* name;
        bool climbs;
        int edge, lines, knee;  // the frame's first (or one past its last) line
    };
    const Case cases[] = {
        {"a climb that ends at the first frame's line 12", true, 24, 88, 36},
        {"a sink that starts at the last frame's line 114", false, 64, 78, 50},
    };
    std::mt19937 random(19);
    for (const Case& c : cases) {
        auto levelAt = [&](int i) { return 1 - std::max(c.climbs ? c.knee - i : i - c.knee, 0) / 60.0; };
        for (const double noise : {5.0, 15.0}) {
            const SyncLines pass = PassAt(c.lines, levelAt, noise, random);
            const apt::EndRamp ramp =
                apt::SyncRampOver(pass.pointers, 0, std::size_t(c.edge), pass.pointers.size(), c.climbs);
            ASSERT_TRUE(ramp.moves) << c.name << ", noise " << noise;
            for (int i = 0; i < c.lines; i += 6)
                EXPECT_NEAR(ramp.At(i), levelAt(i), 0.03) << c.name << ", noise " << noise << ", line " << i;
        }
    }
}

TEST(SyncLevel, AMoveToTheEdgeFrameWithTooFewRunsShortOfItsKneeIsFittedWithTheLinesThatHoldBeyondIt)
{
    // The level moves from 0.8 over 90 lines, as over a 45 s climb, and the
    // edge frame's wedges fit its knee 6 lines short of where it ends. Only
    // 32 settled lines lie beyond the frame: the runs up to the knee are too
    // few to measure their own noise, and the frame's move, carried on over
    // those lines, would be weighed against nothing. Fitted to that knee, the
    // move reads a third too steep.
    struct Case {
        const char* name;
        bool climbs;
        int lines, first, edge, last, moveEnd;  // moveEnd: where the level reaches 1 (sinks from it)
        double knee;
    };
    const Case cases[] = {
        {"a climb ending at the first frame's line 26", true, 128, 32, 64, 64, 90, 84},
        {"a sink starting at the last frame's line 102", false, 128, 64, 64, 96, 38, 44},
    };
    std::mt19937 random(23);
    for (const Case& c : cases) {
        auto levelAt = [&](int i) {
            return 1 - 0.2 * std::max(c.climbs ? c.moveEnd - i : i - c.moveEnd, 0) / 90.0;
        };
        const int edgeLine = c.climbs ? c.edge : c.edge - 1;
        const double perLine = (c.climbs ? 0.2 : -0.2) / 90 / levelAt(edgeLine);
        for (const double noise : {5.0, 15.0}) {
            const SyncLines pass = PassAt(c.lines, levelAt, noise, random);
            const apt::EdgeTrend trend = apt::SyncTrendToEdge(pass.pointers, std::size_t(c.first),
                                                              std::size_t(c.edge), std::size_t(c.last), c.climbs, c.knee);
            ASSERT_TRUE(trend.tells) << c.name << ", noise " << noise;
            EXPECT_LT(trend.perLineError, 0.25 * std::fabs(perLine)) << c.name << ", noise " << noise;
            EXPECT_NEAR(trend.perLine, perLine, 0.25 * std::fabs(perLine)) << c.name << ", noise " << noise;
        }
    }
}

TEST(SyncLevel, AFramesSyncReachesTheFullLevelOfTheFrameBesideItWhereTheClimbOrHissEnds)
{
    // Three frames from line 0. The level or the hiss moves over the first
    // frame until `end`, a line of it, and the other two hold; or, mirrored,
    // over the last from `end` on. The hiss (over the noise, 40 at AOS) lifts
    // the sync's low words more than its high ones: its swing shrinks as
    // under a lower level.
    struct Case {
        const char* name;
        double from, hiss;  // the level and the hiss where the move starts
        int end;            // the line of the frame where the move ends (a sink's starts)
        bool climbs;
    };
    const Case cases[] = {
        {"a climb from 0.8 to line 40", 0.8, 0, 40, true},
        {"a climb from 0.9 under hiss to line 72", 0.9, 40, 72, true},
        {"hiss alone falling to line 104", 1.0, 40, 104, true},
        {"a climb from 0.7 under hiss to line 120", 0.7, 40, 120, true},
        {"a sink to 0.8 from line 88", 0.8, 0, 88, false},
        {"hiss alone rising from line 24", 1.0, 40, 24, false},
        {"a sink to 0.9 under hiss from line 56", 0.9, 40, 56, false},
    };
    // The knee is read to the four lines the knees are fitted at. The hiss
    // squeezes the swing as its square: over the last 40 % of its fade it
    // moves the swing by 3 % or less, within the noise of a wedge's swings,
    // and of the knees that fit within that noise the one that holds the
    // most lines is taken. A move of the level alone is read to the knee.
    constexpr double kLateLines = 4;
    constexpr double kHissLeftAtKnee = 0.4, kLevelLeftAtKnee = 0.1;
    std::mt19937 random(17);
    for (const Case& c : cases) {
        for (const double noise : {5.0, 15.0}) {
            std::vector<Line> lines;
            for (int i = 0; i < 3 * apt::kFrameLines; ++i) {
                const int of = c.climbs ? i : i - 2 * apt::kFrameLines;
                const bool moving = c.climbs ? of < c.end : of >= c.end;
                const double part = !moving ? 0 : c.climbs ? 1 - (of + 0.5) / c.end
                                                            : (of - c.end + 0.5) / (apt::kFrameLines - c.end);
                lines.push_back(SyncAt(1 - (1 - c.from) * part, noise, random, c.hiss * part));
            }
            std::vector<const double*> pass;
            for (const Line& line : lines)
                pass.push_back(line.data());
            const apt::FramesSync sync = apt::SyncOverFrames(pass, 0, 3);
            const std::vector<apt::EndRamp> ramps = apt::SyncRampsWithinFrames(sync);
            ASSERT_EQ(ramps.size(), 3u);
            const std::size_t moving = c.climbs ? 0 : 2;
            for (std::size_t f = 0; f < 3; ++f)
                EXPECT_EQ(ramps[f].moves, f == moving) << c.name << ", noise " << noise << ", frame " << f;
            const apt::EndRamp& ramp = ramps[moving];
            EXPECT_EQ(ramp.climb, c.climbs) << c.name << ", noise " << noise;
            // How far the knee lies inside the move, and the part of the move left there.
            const double inside = c.climbs ? c.end - ramp.knee : ramp.knee - c.end;
            const double left = inside / (c.climbs ? c.end : apt::kFrameLines - c.end);
            EXPECT_GE(inside, -kLateLines) << c.name << ", noise " << noise << ", knee " << ramp.knee;
            EXPECT_LE(left, c.hiss > 0 ? kHissLeftAtKnee : kLevelLeftAtKnee)
                << c.name << ", noise " << noise << ", knee " << ramp.knee;
        }
    }
    // No ramp where every frame holds, or where the frame beside a moving
    // one moves too: the level rides over both.
    std::mt19937 more(19);
    for (const double climbOver : {0.0, 2.0}) {
        std::vector<Line> lines;
        for (int i = 0; i < 3 * apt::kFrameLines; ++i) {
            const double of = i / double(apt::kFrameLines);
            lines.push_back(SyncAt(of < climbOver ? 0.7 + 0.3 * of / climbOver : 1.0, 5, more));
        }
        std::vector<const double*> pass;
        for (const Line& line : lines)
            pass.push_back(line.data());
        const std::vector<apt::EndRamp> ramps = apt::SyncRampsWithinFrames(apt::SyncOverFrames(pass, 0, 3));
        EXPECT_FALSE(ramps[0].moves) << "climb over " << climbOver << " frames";
        // Over two frames, the second climbs to the third: its ramp holds from near its end.
        EXPECT_EQ(ramps[1].moves, climbOver == 2.0) << "climb over " << climbOver << " frames";
    }
}
