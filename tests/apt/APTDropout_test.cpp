// A sound card drops or pads audio now and then: tens of milliseconds of
// zeros or silence put in, or samples lost. The line sync finds the row start
// again a few rows later, so a few rows are read shifted; wherever they fall,
// the pass keeps its telemetry and its channels, both as the recorder judges
// the raw lines and as the log judges the built image.
#include "AptTestHelpers.h"
#include "apt/APT.h"
#include "support/TestEnv.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

enum class Gap { Zeros, Silence, Lost };

struct DropoutCase {
    const char* name;
    Gap kind;
    double ms;
    int line;  // the dropout comes where this line starts
};

// A 15-minute pass at 30 dB whose frames start at 37 + 128 k. The middle
// frame (1800 / 256 = 7) starts at 933: its wedges name the channels. The
// frame at 1061 holds the pass's strongest step from wedge 8 to wedge 9, the
// one a search that a single frame decides would take as its reference.
constexpr int kPassLines = 1800;
const DropoutCase kCases[] = {
    {"ZerosAtTheReferenceFramesStart", Gap::Zeros, 50, 1061},
    {"SamplesLostAtTheReferenceFramesWedge2", Gap::Lost, 27, 1069},
    {"SilenceAtTheReferenceFramesWedge8", Gap::Silence, 50, 1117},
    {"ZerosAtTheMiddleFramesWedge2", Gap::Zeros, 27, 941},
    {"SamplesLostAtTheMiddleFramesWedge4", Gap::Lost, 27, 957},
    {"ZerosAtTheMiddleFramesWedge16", Gap::Zeros, 27, 1053},
    {"ZerosOverHalfTheMiddleFramesWedge16", Gap::Zeros, 50, 1054},  // more rows shifted than a median hides
    {"ZerosInAnEarlierFrame", Gap::Zeros, 50, 501},  // control: away from both
};

void PrintTo(const DropoutCase& c, std::ostream* out) { *out << c.name; }

std::vector<double> WithDropout(std::vector<double> samples, std::size_t at, const DropoutCase& d)
{
    const auto n = std::ptrdiff_t(std::lround(d.ms / 1000 * aptgen::kFileRate));
    const auto where = samples.begin() + std::ptrdiff_t(at);
    if (d.kind == Gap::Lost)
        samples.erase(where, where + n);
    else  // 8-bit zeros are full negative scale; silence is the mid level
        samples.insert(where, std::size_t(n), d.kind == Gap::Zeros ? -1.0 : 0.0);
    return samples;
}

class APTDropout : public testing::TestWithParam<DropoutCase> {};

TEST_P(APTDropout, OneShortDropoutKeepsTheTelemetryAndTheChannels)
{
    const DropoutCase& d = GetParam();
    aptgen::PassSpec spec = apttest::CalibratedPass(kPassLines);
    spec.noise = apttest::NoiseFor(spec, 30);
    const auto at = std::size_t(std::lround(double(d.line) * aptgen::kWords / aptgen::kWordRate * aptgen::kFileRate));
    QDir().mkpath(testenv::ProgramDir());
    const QString path = testenv::ProgramDir() + "dropout.wav";
    ASSERT_TRUE(aptgen::WriteWav(path.toStdString(), WithDropout(aptgen::Synthesize(spec), at, d), 8));
    TAPT apt;
    ASSERT_GT(apttest::DecodeFile(apt, path), kPassLines - 3);
    apt.SpacecraftModel = scNOAA18;

    EXPECT_TRUE(apt.CheckTelemetry(false)) << "the raw lines, as the recorder keeps or drops them";
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);

    apt.SaveImage(2);
    EXPECT_EQ(apt.FramePhase, spec.frameOffset);
    EXPECT_TRUE(apt.CheckTelemetry(false)) << "the built image, as the log chooses its products";
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    for (int m = 0; m < 9; ++m)
        EXPECT_NEAR(apt.Wedges[m], spec.greyWedges[m], 3.0) << "wedge " << m + 1;
}

INSTANTIATE_TEST_SUITE_P(Cases, APTDropout, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DropoutCase>& info) { return info.param.name; });

}  // namespace
