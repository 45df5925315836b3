// Noisy passes keep every line on the line grid: each generated line carries
// its number in video A, so a decoded row tells which line it shows and how
// far it sits from the grid.
#include "AptTestHelpers.h"
#include "apt/APT.h"
#include "support/TestEnv.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// Line numbers as eleven bars of 80 words in video A, most significant first.
// Video B is a sawtooth, whose ramps look a little like sync A.
constexpr int kBits = 11;
constexpr int kBarWords = 80;
constexpr int kFirstBarWord = 14;  // of video A
constexpr double kBarHigh = 220, kBarLow = 30;

double NumberBar(int line, int word)
{
    const int bar = (word - kFirstBarWord) / kBarWords;
    if (word < kFirstBarWord || bar >= kBits)
        return 128;
    const int number = line & ((1 << kBits) - 1);
    return (number >> (kBits - 1 - bar)) & 1 ? kBarHigh : kBarLow;
}

aptgen::PassSpec NumberedPass(int lines, double snrDb)
{
    aptgen::PassSpec spec = apttest::CalibratedPass(lines);
    spec.videoA = NumberBar;
    spec.videoB = [](int, int w) { return 40 + w % 200; };
    spec.leadInWords = 1000;
    spec.sampleRateError = 30e-6;
    spec.noise = apttest::NoiseFor(spec, snrDb);
    return spec;
}

int RowNumber(const double* row)
{
    int number = 0;
    for (int bar = 0; bar < kBits; ++bar) {
        const int first = 86 + kFirstBarWord + bar * kBarWords + 10;
        double sum = 0;
        for (int c = first; c < first + kBarWords - 20; ++c)
            sum += row[c];
        number = number * 2 + (sum / (kBarWords - 20) > (kBarHigh + kBarLow) / 2 ? 1 : 0);
    }
    return number;
}

// Words the row lies late (positive) or early against the line it shows:
// the shift, within +-8, at which the row matches the source line best.
int RowOffset(const double* row, const aptgen::PassSpec& spec, int line)
{
    auto words = aptgen::LineWords(spec, line);
    double mean = 0;
    for (double& w : words) {
        w = spec.gain(w);
        mean += w / aptgen::kWords;
    }
    int best = 0;
    double bestScore = -1e300;
    for (int shift = -8; shift <= 8; ++shift) {
        double score = 0;
        for (int c = 20; c < aptgen::kWords - 20; ++c)
            score += row[c + shift] * (words[c] - mean);
        if (score > bestScore) {
            bestScore = score;
            best = shift;
        }
    }
    return best;
}

struct GridCount {
    int rows = 0;
    int unshown = 0;   // source lines no row shows
    int repeated = 0;  // rows showing a line an earlier row showed
    int offGrid = 0;   // rows more than a word off the line grid
};

GridCount CountLines(TAPT& apt, const aptgen::PassSpec& spec)
{
    GridCount count;
    count.rows = apt.Lines;
    std::set<int> shown;
    for (int r = 0; r < apt.Lines; ++r) {
        const double* row = apt.GetLine(r, 0);
        const int number = RowNumber(row);
        if (!shown.insert(number).second)
            ++count.repeated;
        if (number < spec.lines && std::abs(RowOffset(row, spec, number)) > 1)
            ++count.offGrid;
    }
    for (int line = 0; line < spec.lines; ++line)
        count.unshown += !shown.count(line);
    return count;
}

struct NoiseCase {
    const char* name;
    double snrDb;
    int maxUnshown;
    int maxOffGrid;
};

class NoisyPass : public testing::TestWithParam<NoiseCase> {};

}  // namespace

// A ten-minute pass (1200 lines) from an 8-bit sound card 30 ppm off.
TEST_P(NoisyPass, KeepsEveryLineOnTheGrid)
{
    const NoiseCase c = GetParam();
    const aptgen::PassSpec spec = NumberedPass(1200, c.snrDb);
    const QString path = apttest::WritePass(spec, QString("noisy-%1.wav").arg(c.name), 8);
    ASSERT_FALSE(path.isEmpty());
    TAPT apt;
    ASSERT_GT(apttest::DecodeFile(apt, path), 0);
    const GridCount count = CountLines(apt, spec);
    EXPECT_GE(count.rows, 1190) << "one row for every half-second of audio";
    EXPECT_LE(count.unshown, c.maxUnshown);
    EXPECT_LE(count.repeated, c.maxUnshown) << "a row start never moves back over a whole line";
    EXPECT_LE(count.offGrid, c.maxOffGrid);

    apt.SpacecraftModel = scNOAA18;
    apt.SaveImage(2);
    EXPECT_EQ(apt.GetChannelName(false).toStdString(), "Visible Channel 2");
    EXPECT_EQ(apt.GetChannelName(true).toStdString(), "Thermal Infrared Channel 4");
}

INSTANTIATE_TEST_SUITE_P(SignalToNoise, NoisyPass,
                         testing::Values(NoiseCase{"snr10dB", 10, 3, 6}, NoiseCase{"snr5dB", 5, 3, 6},
                                         NoiseCase{"snr0dB", 0, 12, 24}),
                         [](const testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

// A minute of fade, or two of hiss as loud as the signal, in the middle of a
// pass at 10 dB. Over the noise the carrier loop wanders and the sync search
// finds its best place anywhere on the line; once the signal is back, every
// row shows the line it would have shown without the fade: the time of each
// row and the telemetry frames after the fade stay where they were.
TEST(APTLineGrid, AFadeNeitherGainsNorLosesALine)
{
    struct FadeCase {
        const char* name;
        double seconds;
        bool hiss;
    };
    for (const FadeCase c : {FadeCase{"a minute of fade", 60, false}, FadeCase{"two minutes of hiss", 120, true}}) {
        aptgen::PassSpec spec = NumberedPass(1200, 10);
        const double from = 270, to = from + c.seconds;
        spec.fades = {{from, to, 0, c.hiss ? apttest::NoiseFor(spec, 0) : 0}};
        const QString path = apttest::WritePass(spec, "faded.wav", 8);
        ASSERT_FALSE(path.isEmpty());
        TAPT apt;
        ASSERT_GT(apttest::DecodeFile(apt, path), 1190) << c.name;
        // Rows and lines before the fade: the row shows the line this far on.
        std::vector<int> before;
        for (int row = 40; row < int(from * 2) - 10; ++row)
            before.push_back(RowNumber(apt.GetLine(row, 0)) - row);
        std::nth_element(before.begin(), before.begin() + before.size() / 2, before.end());
        const int lead = before[before.size() / 2];
        int misplaced = 0;
        for (int row = int(to * 2) + 20; row < apt.Lines - 10; ++row)
            misplaced += RowNumber(apt.GetLine(row, 0)) - row != lead;
        EXPECT_LE(misplaced, 3) << c.name << ": rows after the fade showing another line than before it";
    }
}

// A pass seldom begins with its signal: the recording starts while the
// satellite is low, under the receiver's hiss or with next to no signal.
// Over that noise the carrier loop wanders, and so would the word clock;
// once the signal comes, every row shows the line of its own time, as a
// clean decode's rows do.
TEST(APTLineGrid, ANoisyStartLeavesEveryRowOnItsOwnLine)
{
    struct StartCase {
        const char* name;
        double seconds;
        bool hiss;
        double snrDb;
    };
    for (const StartCase c : {StartCase{"a minute of hiss at 10 dB", 60, true, 10},
                              StartCase{"two minutes of no signal at 20 dB", 120, false, 20}}) {
        aptgen::PassSpec spec = NumberedPass(1200, c.snrDb);
        spec.fades = {{0, c.seconds, 0, c.hiss ? apttest::NoiseFor(spec, 0) : 0}};
        const QString path = apttest::WritePass(spec, "noisy-start.wav", 8);
        ASSERT_FALSE(path.isEmpty());
        TAPT apt;
        ASSERT_GT(apttest::DecodeFile(apt, path), 1190) << c.name;
        int misplaced = 0;
        for (int row = int(c.seconds * 2) + 20; row < apt.Lines - 10; ++row)
            misplaced += RowNumber(apt.GetLine(row, 0)) != row;
        EXPECT_LE(misplaced, 3) << c.name << ": rows after the noise showing another line than their own";
    }
}
