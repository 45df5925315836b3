#include "AptTestHelpers.h"
#include "apt/APT.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

using apttest::CalibratedPass;
using apttest::SceneKelvin;

namespace {
constexpr int kFrameRows = 128;
}  // namespace

TEST(APTTelemetry, CalibrationRecoversTheGreyScaleAndTemperatures)
{
    const aptgen::PassSpec spec = CalibratedPass(400);
    TAPT apt;
    apttest::FillLines(apt, spec);
    apt.SpacecraftModel = scNOAA18;
    EXPECT_EQ(apt.SaveImage(2), nullptr) << "the chop mode withholds the image";
    EXPECT_EQ(apt.FramePhase, 37);
    EXPECT_TRUE(apt.CheckTelemetry(false));
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    EXPECT_EQ(apt.GetChannelName(false), "Visible Channel 2");
    EXPECT_EQ(apt.GetChannelName(true), "Thermal Infrared Channel 4");

    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptCalibrated);
    ASSERT_FALSE(apt.Flags & aptNoTelemetry);
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(apt.Wedges[m], spec.greyWedges[m], 1.0) << "wedge " << m + 1;
    for (int line : {0, 100, 250, 399}) {
        const auto words = aptgen::LineWords(spec, line);
        for (int c = 86; c < 995; c += 37)
            ASSERT_NEAR(apt.LineStore[line][c], words[c], 1.5) << "line " << line << " word " << c;
        for (int w = 0; w < 909; w += 50) {
            double grey, kelvin;
            apt.GetTemperature(line, 1126 + w, grey, kelvin);
            ASSERT_NEAR(kelvin, SceneKelvin(w), 1.5) << "line " << line << " word " << w;
            EXPECT_NEAR(grey, (273.15 - kelvin + 40) * 2.55, 1e-6);
        }
    }
}

TEST(APTTelemetry, DecodedPassIsIdentifiedCalibratedAndCropped)
{
    aptgen::PassSpec spec = CalibratedPass(420);
    spec.fades = {{0, 8, 0.0}};  // the pass starts with 8 s of dead air
    spec.leadInWords = 1000;
    const QString path = apttest::WritePass(spec, "pass.wav", 8);
    TAPT apt;
    ASSERT_GT(apttest::DecodeFile(apt, path), 400);
    apt.SpacecraftModel = scNOAA18;
    apt.SaveImage(2);
    EXPECT_GE(apt.FramePhase, 0);
    EXPECT_TRUE(apt.CheckTelemetry(false));
    EXPECT_EQ(apt.GetChannelName(false), "Visible Channel 2");
    EXPECT_EQ(apt.GetChannelName(true), "Thermal Infrared Channel 4");
    // The crop starts with the first run of six lines with a bright space B.
    auto spaceB = [&](int line) {
        double sum = 0;
        for (int c = 1079; c <= 1125; ++c)
            sum += apt.LineStore[line][c];
        return sum / 47;
    };
    const int crop = apt.FindCropLine(true);
    EXPECT_GE(crop, 8) << "the dead air is cropped";
    EXPECT_LT(spaceB(crop - 1), 55);
    for (int line = crop; line < crop + 6; ++line)
        EXPECT_GE(spaceB(line), 55) << line;
    EXPECT_EQ(apt.FirstLine, std::max(crop, apt.FramePhase)) << "no partial frame at the top";
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    // Through the modem (8-bit samples, the kernel's edges on the wedges) the
    // fit is a little looser than on the words themselves, and a single cold
    // pixel is off by up to 2-3 K (the 8-bit steps are coarse there): the
    // temperatures are compared over blocks of 40 words by 100 lines.
    EXPECT_NEAR(apt.LineStore[200][60], spec.spaceA, 3);
    EXPECT_NEAR(apt.LineStore[200][1100], spec.spaceB, 3);
    for (int w : {100, 400, 800}) {
        double error = 0;
        int count = 0;
        for (int row = 150; row < 250; ++row) {
            for (int word = w - 20; word < w + 20; ++word) {
                double grey, kelvin;
                apt.GetTemperature(row, 1126 + word, grey, kelvin);
                error += kelvin - SceneKelvin(word);
                ++count;
            }
        }
        EXPECT_NEAR(error / count, 0.0, 0.75) << "mean error around word " << w;
    }
}

TEST(APTTelemetry, ShortPassesHaveNoTelemetry)
{
    for (int lines : {191, 192, 195, 203}) {
        const aptgen::PassSpec spec = CalibratedPass(lines);
        TAPT apt;
        apttest::FillLines(apt, spec);
        EXPECT_EQ(apt.FindTelemetryFrame(995, false), -1) << lines;
        EXPECT_FALSE(apt.CheckTelemetry(false)) << lines;
        EXPECT_EQ(apt.ChannelA, -1) << lines;
        EXPECT_EQ(apt.ChannelB, -1) << lines;
        EXPECT_TRUE(apt.Flags & aptNoTelemetry) << lines;
        EXPECT_EQ(apt.GetChannelName(false), "N/A");
    }
}

TEST(APTTelemetry, NoisyTelemetryStillGivesTheFrameAndTheChannels)
{
    // Demodulated noise is low-pass: neighbouring words share much of it, so
    // a line's telemetry mean varies by several grey levels, and the black
    // wedge's four-line sum comes near 0, or below it, beside the step.
    const aptgen::PassSpec spec = CalibratedPass(600);
    for (unsigned seed = 1; seed <= 8; ++seed) {
        TAPT apt;
        apttest::FillLines(apt, spec);
        std::mt19937 random(seed);
        std::normal_distribution<double> noise(0.0, 10.0);
        for (int line = 0; line < spec.lines; ++line) {
            for (int c = 0; c < aptgen::kWords; c += 15) {
                const double shared = noise(random);
                for (int w = c; w < c + 15; ++w)
                    apt.LineStore[line][w] += shared;
            }
        }
        apt.SpacecraftModel = scNOAA18;
        apt.SaveImage(2);
        EXPECT_EQ(apt.FramePhase, 37) << "seed " << seed;
        EXPECT_EQ(apt.GetChannelName(false).toStdString(), "Visible Channel 2") << "seed " << seed;
        EXPECT_EQ(apt.GetChannelName(true).toStdString(), "Thermal Infrared Channel 4") << "seed " << seed;
    }
}

TEST(APTTelemetry, TheFrameSearchFindsTheFrameStartAtEveryPhase)
{
    // The middle third the search reads is not a whole number of frames
    // long, so some phases are met once more than the others there.
    for (int lines : {384, 420, 512, 640, 900, 1200}) {
        // A line's words depend only on its place in the frame: 128 rows
        // give a pass of any length and phase.
        const aptgen::PassSpec spec = CalibratedPass(kFrameRows);
        TAPT frame;
        apttest::FillLines(frame, spec);
        for (int phase = 0; phase < kFrameRows; ++phase) {
            TAPT apt;
            apt.AllocLines(lines);
            for (int i = 0; i < lines; ++i) {
                const int row = ((i - phase + spec.frameOffset) % kFrameRows + kFrameRows) % kFrameRows;
                std::copy_n(frame.LineStore[row].get(), aptgen::kWords, apt.LineStore[i].get());
            }
            const int start = apt.FindTelemetryFrame(995, false);
            ASSERT_GE(start, 0) << lines << " lines, phase " << phase;
            EXPECT_EQ(start % kFrameRows, phase) << lines << " lines";
        }
    }
}

TEST(APTTelemetry, TheFrameSearchFindsTheFramesWhenTheMiddleThirdHasNone)
{
    // The middle third of a pass, where the search reads its steps, lies
    // under receiver noise or squelched to silence; the frames before and
    // after it are telemetry, and every phase has a whole frame there.
    const aptgen::PassSpec spec = CalibratedPass(kFrameRows);
    TAPT frame;
    apttest::FillLines(frame, spec);
    for (const bool silent : {false, true}) {
        for (int lines : {900, 1200, 1500}) {
            for (int phase = 0; phase < kFrameRows; phase += 8) {
                TAPT apt;
                apt.AllocLines(lines);
                std::mt19937 random(unsigned(lines + phase));
                std::normal_distribution<double> hiss(120.0, 45.0);
                for (int i = 0; i < lines; ++i) {
                    double* line = apt.LineStore[i].get();
                    const int row = ((i - phase + spec.frameOffset) % kFrameRows + kFrameRows) % kFrameRows;
                    std::copy_n(frame.LineStore[row].get(), aptgen::kWords, line);
                    if (i >= lines / 3 - 70 && i < 2 * lines / 3)
                        for (int c = 0; c < aptgen::kWords; c += 15)
                            std::fill_n(line + c, 15, silent ? 0.0 : hiss(random));
                }
                const int start = apt.FindTelemetryFrame(995, false);
                ASSERT_GE(start, 0) << lines << " lines, phase " << phase << (silent ? ", silent" : ", hiss");
                EXPECT_EQ(start % kFrameRows, phase) << lines << " lines" << (silent ? ", silent" : ", hiss");
            }
        }
    }
}

TEST(APTTelemetry, ASoundCardDrivenIntoClippingKeepsTheTelemetry)
{
    // Wedges 7 and 8 read the same: the loudest words are clipped.
    aptgen::PassSpec spec = CalibratedPass(600);
    spec.gain = [](double v) { return std::min(6 + 0.8 * v + 0.0004 * v * v, 200.0); };
    TAPT apt;
    apttest::FillLines(apt, spec);
    apt.SpacecraftModel = scNOAA18;
    EXPECT_TRUE(apt.CheckTelemetry(false)) << "the raw lines";
    apt.SaveImage(2);
    EXPECT_TRUE(apt.CheckTelemetry(false)) << "the built image";
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
}

TEST(APTTelemetry, ChannelTwoOnSideBOnlyForNoaa18)
{
    aptgen::PassSpec spec = CalibratedPass(400);
    spec.channelIdB = 1;
    for (int model : {scNOAA15, scNOAA18}) {
        TAPT apt;
        apttest::FillLines(apt, spec);
        apt.SpacecraftModel = model;
        apt.SaveImage(2);
        apt.CheckTelemetry(true);
        EXPECT_EQ(apt.ChannelB, model == scNOAA18 ? avhrrCh2 : avhrrNone) << model;
    }
}

TEST(APTTelemetry, FlatteningKeepsWedgesWithinFiveGreyLevelsOfTheFramesMedian)
{
    TAPT apt;
    const aptgen::PassSpec spec = CalibratedPass(700);
    apttest::FillLines(apt, spec);
    // Five grey levels on this pass's own scale from black to white.
    const double tolerance = 5 * (spec.gain(255) - spec.gain(0)) / 255;
    // Whole frames start at 37, 165, 293, 421 and 549; wedge 5 reads 140 in
    // most of them, and the frame the search started from is damaged.
    auto setWedge = [&](int first, double v) {
        for (int i = first; i < first + 8; ++i)
            for (int c = 995; c < 1040; ++c)
                apt.LineStore[i][c] = v;
    };
    const int wedge5 = 8 * 4, wedge6 = 8 * 5;
    for (int frame : {37, 165, 421})
        setWedge(frame + wedge5, 140);
    setWedge(293 + wedge5, 200);                     // the frame handed to the flattening
    setWedge(549 + wedge5, 140 + tolerance + 0.1);  // just beyond the tolerance
    for (int frame : {37, 165, 293, 421})
        setWedge(frame + wedge6, 150);
    setWedge(549 + wedge6, 150 + tolerance - 0.1);  // just within
    setWedge(677, 90);                               // wedge 1 of the part frame at the end
    for (int line = 421 + wedge5; line < 421 + wedge5 + 3; ++line)
        std::fill(apt.LineStore[line].get() + 995, apt.LineStore[line].get() + 1040, 250.0);  // three rows read shifted
    EXPECT_EQ(apt.WedgeMean(995, 421 + wedge5), 140) << "a wedge is what most of its lines read";
    apt.FlattenWedges(995, 293);
    EXPECT_EQ(apt.LineStore[293 + wedge5][1000], 140) << "a damaged frame takes the median of all frames";
    EXPECT_EQ(apt.LineStore[165 + wedge5][1000], 140) << "and never gives its value to the others";
    EXPECT_NEAR(apt.LineStore[549 + wedge5][1000], 140, 1e-9) << "beyond the tolerance takes the median";
    EXPECT_NEAR(apt.LineStore[549 + wedge6][1000], 150 + tolerance - 0.1, 1e-9) << "within it stays";
    EXPECT_EQ(apt.LineStore[677][1000], apt.LineStore[37][1000]) << "the part frame at the end is flattened too";
}

TEST(APTTelemetry, FramesOfNoiseNeitherSetNorMoveTheReference)
{
    TAPT apt;
    const aptgen::PassSpec spec = CalibratedPass(600);
    apttest::FillLines(apt, spec);
    // Whole frames start at 37, 165, 293 and 421; the last two are receiver
    // noise (the pass has faded), whose lines read around 30.
    std::mt19937 random(7);
    std::normal_distribution<double> hiss(30.0, 6.0);
    for (int line = 293; line < 600; ++line) {
        const double value = hiss(random);
        std::fill(apt.LineStore[line].get() + 995, apt.LineStore[line].get() + 1040, value);
    }
    std::vector<double> noise;
    for (int line = 293; line < 549; line += 8)
        noise.push_back(apt.WedgeMean(995, line));
    apt.FlattenWedges(995, 165);
    for (int line = 37; line < 293; line += 8)
        EXPECT_NEAR(apt.LineStore[line][1000], spec.gain(aptgen::LineWords(spec, line)[1000]), 1e-9) << "line " << line;
    for (int line = 293, k = 0; line < 549; line += 8, ++k)
        EXPECT_EQ(apt.LineStore[line][1000], noise[std::size_t(k)]) << "noise stays as read, line " << line;
}

TEST(APTTelemetry, WhereSpaceOrTheBackScanReadsBlackNoThermalCalibrationIsClaimed)
{
    struct Case {
        const char* name;
        std::function<void(aptgen::PassSpec&)> darken;
    };
    const Case cases[] = {
        // The space view shows no cold space: its temperature cannot be known.
        {"space B as dark as the blackest wedge", [](aptgen::PassSpec& spec) { spec.spaceB = 5; }},
        // As when the pass's signal has ended before it: the blackbody's
        // count cannot be known.
        {"the back scan as black", [](aptgen::PassSpec& spec) { spec.backScanB = 0; }},
    };
    for (const Case& c : cases) {
        aptgen::PassSpec spec = CalibratedPass(400);
        c.darken(spec);
        TAPT apt;
        apttest::FillLines(apt, spec);
        apt.SpacecraftModel = scNOAA18;
        apt.Calibrate();
        EXPECT_EQ(apt.ChannelB, avhrrCh4) << c.name;
        EXPECT_FALSE(apt.Flags & aptThermalValid) << c.name;
    }
}

// On a short pass whose level climbs at AOS and sinks at LOS over most of
// it, the frame whose lines give the space view can be one whose level
// moves across it. Read at its centre's level, the lines where it has sunk
// see space too dark, and every temperature of the pass reads too cold:
// 4 K at 520 lines from nothing over 105 s with the first frame at line 0.
// A frame in which the climb ends and the sink starts holds two knees, and
// its fit one at most: it reads at one level, and its space as it stands.
// A frame phase a test: each phase calibrates fifteen passes, which take
// long under the sanitizers.
class APTTelemetryAtPhase : public testing::TestWithParam<int> {};

TEST_P(APTTelemetryAtPhase, ASpaceViewReadAcrossAFrameWhoseLevelMovesIsTheSpaceAtFullLevel)
{
    constexpr int kLines = 520;
    const int phase = GetParam();
    aptgen::PassSpec spec = CalibratedPass(kLines);
    spec.frameOffset = phase;
    TAPT full;
    apttest::FillLines(full, spec);
    full.SpacecraftModel = scNOAA18;
    full.Calibrate();
    ASSERT_TRUE(full.Flags & aptThermalValid) << "phase " << phase;
    for (const double from : {0.0, 0.6}) {
        for (int rampLines = 120; rampLines <= 240; rampLines += 20) {
            const bool climbEndsWhereSinkStarts =
                (rampLines - phase) / kFrameRows == (kLines - 1 - rampLines - phase) / kFrameRows;
            if (climbEndsWhereSinkStarts)
                continue;
            TAPT apt;
            apttest::FillLines(apt, spec);
            for (int line = 0; line < kLines; ++line) {
                const double part = std::min({1.0, double(line) / rampLines, double(kLines - 1 - line) / rampLines});
                for (int w = 0; w < aptgen::kWords; ++w)
                    apt.LineStore[line][w] *= from + (1 - from) * part;
            }
            apt.SpacecraftModel = scNOAA18;
            apt.Calibrate();
            const std::string name = "from " + std::to_string(from) + " over " + std::to_string(rampLines) +
                                     " lines, phase " + std::to_string(phase);
            ASSERT_TRUE(apt.Flags & aptThermalValid) << name;
            EXPECT_NEAR(apt.SpaceMean, full.SpaceMean, 1.0) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FramePhases, APTTelemetryAtPhase, testing::Range(0, kFrameRows, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Phase" + std::to_string(info.param); });

TEST(APTTelemetry, SingularFitMeansNoTelemetryNotGarbage)
{
    aptgen::PassSpec spec = CalibratedPass(400);
    spec.greyWedges = {100, 100, 100, 100, 100, 100, 100, 100, 100};
    spec.prtWedges = {100, 100, 100, 100};
    spec.patchWedge = spec.backScanA = spec.backScanB = 100;
    TAPT apt;
    apttest::FillLines(apt, spec);
    const double before = apt.LineStore[200][500];
    apt.Calibrate();
    EXPECT_TRUE(apt.Flags & aptNoTelemetry);
    EXPECT_FALSE(apt.Flags & aptThermalValid);
    EXPECT_EQ(apt.LineStore[200][500], before) << "lines left as they were";
    double grey, kelvin;
    apt.GetTemperature(200, 1500, grey, kelvin);
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(kelvin, 273.15);

    double m[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5};
    double b[4] = {1, 2, 3, 4};
    EXPECT_FALSE(TAPT::SolveLinear(m, b, 4)) << "two equal rows";
}

TEST(APTTelemetry, ThermalEdgesGiveNoNaN)
{
    TAPT apt;
    apt.AllocLines(2);
    apt.LineStore[0][1500] = 120;
    apt.LineStore[0][1501] = 0;
    apt.LineStore[0][1502] = 225;
    // NOAA 12 has no channel 5 coefficients.
    apt.SpacecraftModel = scNOAA12;
    apt.ChannelB = avhrrCh5;
    EXPECT_FALSE(apt.SetupThermal());
    double grey = -1, kelvin = -1;
    apt.GetTemperature(0, 1500, grey, kelvin);
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(kelvin, 273.15);

    // Zero counts everywhere on NOAA 18 channel 4: nothing to divide by.
    apt.SpacecraftModel = scNOAA18;
    apt.ChannelB = avhrrCh4;
    ASSERT_TRUE(apt.SetupThermal());
    apt.ThermalCal.SpaceCount = apt.ThermalCal.BlackbodyCount = 0;
    apt.GetTemperature(0, 1500, grey, kelvin);
    EXPECT_EQ(grey, 0);
    EXPECT_EQ(kelvin, 273.15);

    // A real calibration: extremes clamp to -60 and +40 degrees C.
    apt.Wedges[9] = apt.Wedges[10] = apt.Wedges[11] = apt.Wedges[12] = 66;
    apt.Wedges[14] = 105;
    apt.SpaceMean = 235;
    ASSERT_TRUE(apt.SetupThermal());
    apt.GetTemperature(0, 1502, grey, kelvin);
    EXPECT_EQ(kelvin, 213.15);
    EXPECT_EQ(grey, 255);
    apt.GetTemperature(0, 1501, grey, kelvin);
    EXPECT_EQ(kelvin, 313.15);
    EXPECT_EQ(grey, 0);
}

TEST(APTTelemetry, APassWhoseChannelAChangesIsNamedAfterMostOfItsLines)
{
    // Channel A carries channel 2 for the first 540 of 900 lines, then 3A:
    // of its six whole frames, three name each.
    for (const int frameOffset : {66, 95}) {
        aptgen::PassSpec spec = CalibratedPass(900);
        spec.frameOffset = frameOffset;
        spec.noise = apttest::NoiseFor(spec, 25);
        spec.channelASwitchLine = 540;
        const QString path = apttest::WritePass(spec, "switch.wav");
        TAPT apt;
        ASSERT_GT(apttest::DecodeFile(apt, path), 895);
        apt.SpacecraftModel = scNOAA18;
        apt.SaveImage(2);
        ASSERT_TRUE(apt.CheckTelemetry(false)) << "frame offset " << frameOffset;
        EXPECT_EQ(apt.ChannelA, avhrrCh2) << "frame offset " << frameOffset;
        EXPECT_EQ(apt.ChannelB, avhrrCh4) << "frame offset " << frameOffset;
    }
}
