// A pass seldom begins and ends clean: while the satellite is low the
// receiver gives its hiss, or no signal at all comes through, for the first
// or last minute or so. On a short pass those minutes are whole frames of
// the few it has, and they must have no say in what the telemetry reads: the
// pass keeps its telemetry, its channels and its temperatures, and the
// recorder keeps its recording.
#include "AptTestHelpers.h"
#include "apt/APT.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct NoisyEndsCase {
    const char* name;
    int lines;
    int frameOffset;
    double noiseFirstSeconds, noiseLastSeconds;
    bool hiss;  // the receiver hisses where there is no signal, or gives next to nothing
};

const NoisyEndsCase kCases[] = {
    {"Lines400NoSignalOverTheLastMinute", 400, 37, 0, 60, false},
    {"Lines400NoSignalOverTheLast90s", 400, 83, 0, 90, false},
    // Its one whole frame between the noisy minutes (lines 132-259) has its
    // step from wedge 8 to 9 inside the middle third the frame search reads.
    {"Lines400HissOverTheFirstAndLastMinute", 400, 4, 60, 60, true},
    {"Lines450NoSignalOverTheFirstAndLastMinute", 450, 10, 60, 60, false},
    {"Lines512HissOverTheFirst45sAndTheLast90s", 512, 10, 45, 90, true},
    // Of three frames the middle one (lines 266-393) has its second half in the hiss.
    {"Lines520HissOverTheFirst45sAndTheLast94s", 520, 10, 45, 94, true},
    {"Lines560NoSignalOverTheFirst45sAndTheLast90s", 560, 37, 45, 90, false},
    {"Lines640HissOverTheFirst90s", 640, 37, 90, 0, true},
    {"Lines640HissOverTheFirst90sAndTheLast45s", 640, 83, 90, 45, true},
};

void PrintTo(const NoisyEndsCase& c, std::ostream* out) { *out << c.name; }

// The pass at 25 dB, with no carrier over its noisy ends.
aptgen::PassSpec NoisyEndsPass(const NoisyEndsCase& c)
{
    aptgen::PassSpec spec = apttest::CalibratedPass(c.lines);
    spec.frameOffset = c.frameOffset;
    spec.noise = apttest::NoiseFor(spec, 25);
    // A receiver's hiss is about as loud as the signal it gives otherwise.
    const double hiss = c.hiss ? apttest::NoiseFor(spec, 0) : 0;
    const double seconds = c.lines / 2.0;
    if (c.noiseFirstSeconds > 0)
        spec.fades.push_back({0, c.noiseFirstSeconds, 0, hiss});
    if (c.noiseLastSeconds > 0)
        spec.fades.push_back({seconds - c.noiseLastSeconds, seconds + 1, 0, hiss});
    return spec;
}

class APTNoisyEnds : public testing::TestWithParam<NoisyEndsCase> {};

TEST_P(APTNoisyEnds, AShortPassKeepsItsTelemetryChannelsAndTemperatures)
{
    const NoisyEndsCase& c = GetParam();
    const QString path = apttest::WritePass(NoisyEndsPass(c), "noisy-ends.wav");
    ASSERT_FALSE(path.isEmpty());
    TAPT apt;
    const int lines = apttest::DecodeFile(apt, path);
    ASSERT_GT(lines, c.lines - 5);
    apt.SpacecraftModel = scNOAA18;

    apt.SaveImage(2);
    ASSERT_TRUE(apt.CheckTelemetry(false)) << "the built image, as the log chooses its products";
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    const int firstSignal = int(c.noiseFirstSeconds * 2) + 10;
    const int lastSignal = std::min(lines, c.lines - int(c.noiseLastSeconds * 2)) - 10;
    EXPECT_NEAR(apttest::MeanTemperatureError(apt, firstSignal, lastSignal), 0.0, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, APTNoisyEnds, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NoisyEndsCase>& info) { return info.param.name; });

TEST(APTNoisyEndsRecorder, KeepsAPassWithoutSignalAtItsStartAndNamesItsChannels)
{
    // The silence takes the darkest wedges of the frame in which the signal
    // begins: that frame must not name the channels.
    for (const NoisyEndsCase& c : {NoisyEndsCase{"40 s", 420, 37, 40, 0, false},
                                   NoisyEndsCase{"90 s", 512, 37, 90, 0, false}}) {
        const QString path = apttest::WritePass(NoisyEndsPass(c), "late-signal.wav");
        TAPT apt;
        ASSERT_GT(apttest::DecodeFile(apt, path), c.lines - 5) << c.name;
        apt.SpacecraftModel = scNOAA18;
        EXPECT_TRUE(apt.CheckTelemetry(true)) << c.name << ": so \"Don't save poor quality waves\" keeps the recording";
        EXPECT_EQ(apt.ChannelA, avhrrCh2) << c.name;
        EXPECT_EQ(apt.ChannelB, avhrrCh4) << c.name;
    }
}

// A long pass can lose its signal mid-pass instead: four minutes of hiss
// over a 12.5-minute pass cover the middle third, where the frame search
// reads its steps first.
TEST(APTNoisyMiddle, ALongPassUnderHissOverItsMiddleThirdKeepsItsTelemetry)
{
    aptgen::PassSpec spec = apttest::CalibratedPass(1500);
    spec.frameOffset = 86;
    spec.noise = apttest::NoiseFor(spec, 15);
    spec.fades.push_back({255, 495, 0, apttest::NoiseFor(spec, 0)});
    const QString path = apttest::WritePass(spec, "hiss-mid-pass.wav");
    ASSERT_FALSE(path.isEmpty());
    TAPT apt;
    ASSERT_GT(apttest::DecodeFile(apt, path), 1495);
    apt.SpacecraftModel = scNOAA18;
    EXPECT_TRUE(apt.CheckTelemetry(true)) << "so \"Don't save poor quality waves\" keeps the recording";

    apt.SaveImage(2);
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    EXPECT_NEAR(apttest::MeanTemperatureError(apt, 10, 500), 0.0, 1.0) << "before the hiss";
    EXPECT_NEAR(apttest::MeanTemperatureError(apt, 1000, 1490), 0.0, 1.0) << "after the hiss";
}

}  // namespace
