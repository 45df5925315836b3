// The receiver's level read from the lines' sync, which scales with it
// whatever the scene: whether it holds over a frame tells a frame at one
// level where every frame's wedges seem to move against their vote.
#include "apt/APT.h"
#include "apt/SyncLevel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Line = std::array<double, 2080>;

// Sync A at a level, as the demodulator gives it under noise: high words
// about 225 and low words about 15 at full level.
Line SyncAt(double level, double noise, std::mt19937& random)
{
    std::normal_distribution<double> gauss(0, noise);
    Line line{};
    for (int k = 0; k < 7; ++k) {
        line[std::size_t(2 + 4 * k)] = line[std::size_t(3 + 4 * k)] = 15 * level;
        line[std::size_t(4 + 4 * k)] = line[std::size_t(5 + 4 * k)] = 225 * level;
    }
    for (int w = 0; w < 39; ++w)
        line[std::size_t(w)] += gauss(random);
    return line;
}

// The trend of a frame of 128 lines whose level follows levelAt(line of
// the frame), one line missing from the store.
apt::SyncTrend FrameTrend(double (*levelAt)(int), double noise, std::mt19937& random)
{
    std::vector<Line> lines;
    for (int i = 0; i < 128; ++i)
        lines.push_back(SyncAt(levelAt(i), noise, random));
    std::vector<const double*> pointers;
    for (const Line& line : lines)
        pointers.push_back(line.data());
    pointers[40] = nullptr;
    return apt::SyncTrendOver(pointers);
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

TEST(SyncLevel, AFrameHoldsItsLevelOrClearlyMovesItOnlyAsTheSwingDoes)
{
    // The calibration takes a move of less than 3 % as holding, and one of
    // more than 6 % and four standard errors as clearly moving.
    struct Case {
        const char* name;
        double (*levelAt)(int);
        double moveLeast, moveMost;  // the move read, as a part of the level
    };
    const Case cases[] = {
        {"one level", [](int) { return 1.0; }, -0.02, 0.02},
        {"a drift of 1 % across the frame", [](int i) { return 1.0 - 0.01 * i / 127; }, -0.03, 0.01},
        {"a sink of 15 % over the last 47 lines", [](int i) { return i < 80 ? 1.0 : 1.0 - 0.15 * (i - 80) / 47; },
         -0.16, -0.08},
        {"a climb of 20 % over the first 52 lines", [](int i) { return i < 52 ? 0.8 + 0.2 * i / 52 : 1.0; }, 0.12,
         0.25},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        for (const double noise : {5.0, 30.0}) {
            const apt::SyncTrend trend = FrameTrend(c.levelAt, noise, random);
            EXPECT_GE(trend.move, c.moveLeast) << c.name << ", noise " << noise;
            EXPECT_LE(trend.move, c.moveMost) << c.name << ", noise " << noise;
            EXPECT_LT(trend.standardError, 0.03) << c.name << ", noise " << noise;
        }
    }
    // Lines that tell nothing give no trend.
    EXPECT_TRUE(std::isnan(apt::SyncTrendOver(std::vector<const double*>(128, nullptr)).move));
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
