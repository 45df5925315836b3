// A sound card records a pass at whatever level its mixer and the receiver
// give it: driven into clipping, gated by a squelch that cuts the darkest
// wedges to black, bent by a strong gamma, so quiet that the audio uses a few
// dozen of the 256 levels, or riding up and down over the pass. Wherever the
// wedges still rise as a grey scale, the recorder keeps the pass and its
// image names its channels, and the calibration reads the wedges on their own
// scale: a quiet recording is calibrated as a loud one, or claims no
// calibration at all.
#include "AptTestHelpers.h"
#include "apt/APT.h"
#include "support/TestEnv.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A pass at 25 dB whose audio the chain has bent.
struct LevelCase {
    const char* name;
    // The grey-scale curve of the chain, as a part of white in and out.
    std::function<double(double)> curve;
    // The samples as the sound card records them, given the pass's peak.
    std::function<double(double sample, double peak)> card;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

double Unbent(double x) { return x; }
double Straight(double sample, double) { return sample; }

// The card takes a part of the peak: the rest is clipped away.
std::function<double(double, double)> ClippedAt(double partOfPeak)
{
    return [partOfPeak](double sample, double peak) {
        return std::clamp(sample, -partOfPeak * peak, partOfPeak * peak);
    };
}

// A squelch in the audio path: every grey below the cut reads black.
std::function<double(double)> CutBelowGrey(double grey)
{
    const aptgen::PassSpec spec = apttest::CalibratedPass(1);
    const double cut = spec.gain(grey) / spec.gain(255);
    return [cut](double x) { return x < cut ? 0.0 : x; };
}

std::function<double(double, double)> AtLevel(double level)
{
    return [level](double sample, double) { return sample * level; };
}

aptgen::PassSpec BentPass(int lines, const LevelCase& c)
{
    aptgen::PassSpec spec = apttest::CalibratedPass(lines);
    spec.noise = apttest::NoiseFor(spec, 25);
    const auto straight = spec.gain;
    const double white = straight(255);
    spec.gain = [straight, white, curve = c.curve](double v) { return white * curve(straight(v) / white); };
    return spec;
}

// Writes the bent pass as the sound card records it and decodes it as the
// program reads a recording of NOAA 18; the lines decoded, -1 where the file
// could not be written.
int DecodeBentPass(const aptgen::PassSpec& spec, const LevelCase& c, TAPT& apt)
{
    std::vector<double> samples = aptgen::Synthesize(spec);
    double peak = 0;
    for (const double s : samples)
        peak = std::max(peak, std::fabs(s));
    for (double& s : samples)
        s = c.card(s, peak);
    QDir().mkpath(testenv::ProgramDir());
    const QString path = testenv::ProgramDir() + "bent.wav";
    if (!aptgen::WriteWav(path.toStdString(), samples, 8))
        return -1;
    const int lines = apttest::DecodeFile(apt, path);
    apt.SpacecraftModel = scNOAA18;
    return lines;
}

const LevelCase kBentCases[] = {
    {"Clipped8dBOverFullScale", Unbent, ClippedAt(0.4)},
    {"Clipped10dBOverFullScale", Unbent, ClippedAt(0.316)},
    {"DarkWedgesCutBelowGrey70", CutBelowGrey(70), Straight},
    {"Gamma2_2", [](double x) { return std::pow(x, 2.2); }, Straight},
};

class APTRecordingLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(APTRecordingLevel, TheRecorderKeepsThePassAndItsImageNamesItsChannels)
{
    const LevelCase& c = GetParam();
    const aptgen::PassSpec spec = BentPass(512, c);
    TAPT apt;
    ASSERT_GT(DecodeBentPass(spec, c, apt), 505);
    EXPECT_TRUE(apt.CheckTelemetry(true)) << "so \"Don't save poor quality waves\" keeps the recording";

    apt.SaveImage(2);
    EXPECT_EQ(apt.FramePhase, spec.frameOffset);
    EXPECT_TRUE(apt.CheckTelemetry(false)) << "the built image, as the log chooses its products";
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
}

INSTANTIATE_TEST_SUITE_P(Cases, APTRecordingLevel, testing::ValuesIn(kBentCases),
                         [](const testing::TestParamInfo<LevelCase>& info) { return info.param.name; });

// A recording at a low mixer setting: its peaks at a part of full scale.
struct QuietCase {
    const char* name;
    double level;
    double withinKelvin;
    bool mayClaimNone;  // too coarse to calibrate: no thermal calibration is as good
};

void PrintTo(const QuietCase& c, std::ostream* out) { *out << c.name; }

const QuietCase kQuietCases[] = {
    {"About30Levels", 0.12, 3, false},
    {"About16Levels", 0.06, 5, true},
};

class APTQuietRecording : public testing::TestWithParam<QuietCase> {};

TEST_P(APTQuietRecording, IsCalibratedAsALoudOneOrClaimsNoCalibration)
{
    const QuietCase& q = GetParam();
    const LevelCase c{q.name, Unbent, AtLevel(q.level)};
    const aptgen::PassSpec spec = BentPass(640, c);
    TAPT apt;
    const int lines = DecodeBentPass(spec, c, apt);
    ASSERT_GT(lines, 630);
    EXPECT_TRUE(apt.CheckTelemetry(true));
    apt.SaveImage(2);
    EXPECT_EQ(apt.FramePhase, spec.frameOffset);
    ASSERT_TRUE(apt.CheckTelemetry(false));
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    apt.Calibrate();
    if (q.mayClaimNone && !(apt.Flags & aptThermalValid))
        return;
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    EXPECT_NEAR(apttest::MeanTemperatureError(apt, 10, lines - 10), 0.0, q.withinKelvin);
}

INSTANTIATE_TEST_SUITE_P(Cases, APTQuietRecording, testing::ValuesIn(kQuietCases),
                         [](const testing::TestParamInfo<QuietCase>& info) { return info.param.name; });

TEST(APTRecordingLevelGate, APassGatedBelowItsPRTWedgesClaimsNoThermalCalibration)
{
    // The PRT wedges (grey 66) tell the blackbody's temperature: a gate
    // below grey 55 leaves them and the calibration, one below 70 cuts them.
    for (const double cut : {55.0, 70.0}) {
        const LevelCase c{"gate", CutBelowGrey(cut), Straight};
        TAPT apt;
        const int lines = DecodeBentPass(BentPass(640, c), c, apt);
        ASSERT_GT(lines, 630) << "cut below " << cut;
        apt.SaveImage(2);
        ASSERT_TRUE(apt.CheckTelemetry(false)) << "cut below " << cut;
        apt.Calibrate();
        if (cut < 66) {
            ASSERT_TRUE(apt.Flags & aptThermalValid) << "cut below " << cut;
            EXPECT_NEAR(apttest::MeanTemperatureError(apt, 10, lines - 10), 0.0, 3.0) << "cut below " << cut;
        } else {
            EXPECT_FALSE(apt.Flags & aptThermalValid) << "cut below " << cut;
        }
    }
}

TEST(APTRecordingLevelRide, ALevelRisingOverThePassKeepsItsCalibration)
{
    // The level climbs from half to full over the pass, as a receiver's
    // audio can while the satellite rises.
    const int lines = 900;
    const double seconds = lines / 2.0;
    const LevelCase c{"ride", Unbent, Straight};
    const aptgen::PassSpec spec = BentPass(lines, c);
    std::vector<double> samples = aptgen::Synthesize(spec);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] *= 0.5 + 0.5 * std::min(1.0, double(i) / aptgen::kFileRate / seconds);
    QDir().mkpath(testenv::ProgramDir());
    const QString path = testenv::ProgramDir() + "ride.wav";
    ASSERT_TRUE(aptgen::WriteWav(path.toStdString(), samples, 8));
    TAPT apt;
    ASSERT_GT(apttest::DecodeFile(apt, path), lines - 5);
    apt.SpacecraftModel = scNOAA18;
    apt.SaveImage(2);
    ASSERT_TRUE(apt.CheckTelemetry(false));
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    for (int from : {10, 300, 600})
        EXPECT_NEAR(apttest::MeanTemperatureError(apt, from, from + 290), 0.0, 3.0) << "rows from " << from;
}

TEST(APTRecordingLevelQuiet, TheFrameSearchAndTheCropReadAQuietRecordingOnItsOwnScale)
{
    // The words themselves at a sixteenth of full level, a frame starting
    // at every eleventh line, and 20 s of dead air at the start.
    for (int phase = 0; phase < 128; phase += 11) {
        aptgen::PassSpec spec = apttest::CalibratedPass(600);
        spec.frameOffset = phase;
        const auto straight = spec.gain;
        spec.gain = [straight](double v) { return straight(v) / 16; };
        TAPT apt;
        apttest::FillLines(apt, spec);
        for (int line = 0; line < 40; ++line)
            std::fill(apt.LineStore[line].get(), apt.LineStore[line].get() + aptgen::kWords, 0.5);
        const int start = apt.FindTelemetryFrame(995, false);
        ASSERT_GE(start, 0) << "phase " << phase;
        EXPECT_EQ(start % 128, phase);
        apt.FramePhase = start % 128;
        EXPECT_EQ(apt.FindCropLine(true), 40) << "phase " << phase;
        EXPECT_EQ(apt.FindCropLine(false), 599) << "phase " << phase;
    }
}

}  // namespace
