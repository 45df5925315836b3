// While the satellite is low at AOS and LOS the receiver works near its
// threshold, and the audio level of the signal climbs over the first minute
// of a pass and sinks over the last, often under hiss. The frames read
// across those minutes change their level as they are read: the rows with
// full signal beside them keep the calibration that frames at full signal
// give them.
#include "AptTestHelpers.h"
#include "apt/APT.h"
#include "apt/TelemetryFrame.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct RampCase {
    const char* name;
    double fromLevel;  // the signal's level at the start of the pass and at its end
    double fromHiss;   // the receiver's hiss there, as a part of the signal's own level
    int frameOffset;
    double rampSeconds = 60;
    int lines = 900;
    double snr = 30;  // dB
    bool sinksAtLos = true;  // or only climbs at AOS
    double withinKelvin = 3;  // of the scene sent, every row with full signal
    double climbRowsKelvin = 0;  // where above 0, the mean of the rows before the first frame
    double sinkRowsKelvin = 0;  // and of the rows after the last, up to the last 10
};

void PrintTo(const RampCase& c, std::ostream* out) { *out << c.name; }

// The ramp's steps: over a minute, one every 2 s (4 lines).
constexpr int kRampSteps = 30;

// A pass whose level climbs from fromLevel to full over its first
// rampSeconds and, where it sinks at LOS, sinks back over its last.
aptgen::PassSpec RampedPass(const RampCase& c)
{
    aptgen::PassSpec spec = apttest::CalibratedPass(c.lines);
    spec.frameOffset = c.frameOffset;
    spec.noise = apttest::NoiseFor(spec, c.snr);
    const double hiss = c.fromHiss * apttest::NoiseFor(spec, 0);
    const double seconds = c.lines / 2.0;
    for (int k = 0; k < kRampSteps; ++k) {
        const double part = (k + 0.5) / kRampSteps;
        const double from = c.rampSeconds * k / kRampSteps;
        const double to = c.rampSeconds * (k + 1) / kRampSteps;
        const double level = c.fromLevel + (1 - c.fromLevel) * part;
        spec.fades.push_back({from, to, level, hiss * (1 - part)});
        if (c.sinksAtLos)
            spec.fades.push_back({seconds - to, seconds - from, level, hiss * (1 - part)});
    }
    return spec;
}

// Writes the ramped pass and decodes it as the program reads a recording
// of NOAA 18: the lines decoded, -1 where the file could not be written.
int DecodeRampedPass(const RampCase& c, const QString& name, TAPT& apt)
{
    const QString path = apttest::WritePass(RampedPass(c), name);
    if (path.isEmpty())
        return -1;
    const int lines = apttest::DecodeFile(apt, path);
    apt.SpacecraftModel = scNOAA18;
    return lines;
}

// Frame offset 2 puts the first frame's wedges 1..16 inside the climb, 37
// its grey scale, and 95 only the lines before the first frame. Over 45 s
// from no signal with the first frame at line 0, the signal begins in that
// frame; over 90 s a climb crosses the first frame and ends in the second.
// From 0.8 over 120 s with the first frame at line 32, the climb's last few
// per cent lie in the second frame. A 640-line pass with 105 s or 120 s of
// climb and sink has one whole frame with full signal, or none: every frame
// moves against the vote of them all, bent by their moves. From 0.8 over
// 120 s on 640 lines with the first frame at line 0, the second frame's
// climb of 9 % hides in that vote and reads as one level. Climbing from 0.8
// over 120 s at AOS alone with the first frame at line 8, the first two
// frames of four climb by 12 % and 9 %, and bend every wedge's median so
// that both read at one level. On 520 lines from 0 over 60 s with the first
// frame at line 96, the middle frame's sink bends the thermal wedges it
// gives every row, and the one frame at one level is bent by the vote.
// From 0.3 under hiss over 105 s on 640 lines with the first frame at line
// 72, the third frame sinks by 9 % over its last 26 lines: its sync moves
// by 5 %, and the vote bent by the frames beside it reads it at one level.
// On 520 lines from 0 over 90 s with the first frame at line 64, one frame
// alone has full signal: flattened to the vote of all three, its white
// wedges would lose 5-8 %, and its cubic with them. From 0.8 over 120 s on
// 640 lines with the first frame at line 64, and over 90 s on 520 lines
// with it at line 0, the frames beside the middle of the pass read at one
// level within 3 %, and the thermal wedges of the one nearest the middle
// lie in the first per cent or two of the sink. From 0.8 over 120 s with the
// first frame at line 48, the climb's last 5 % lie in the first 64 lines of
// the second frame: read at one level, its grey scale would bend every row
// beside it by up to 2.5 K, at 30 dB where a row is read within a few tenths.
// From 0.8 over 70 s on 1000 lines with the first frame at line 96, the
// climb's last 5 % lie in the first frame, which has no frame before it to
// carry on: only its sync tells the move, and read at one level it would
// read the climb's rows before it 10 K warm and bend the rows after it by
// 2.4 K. From 0.3 under hiss over 60 s at 12 dB with the first frame at
// line 104, the first frame's climb stands out of its wedges' noise by just
// under four standard errors: read at one level, the climb before it reads
// 27 K warm. From 0.8 over 50 s with the first frame at line 112, the climb
// ends before the first frame: only the sync of the lines before it tells
// it, and read at the frame's level they read 7 K warm. On 520 lines from
// 0 over 90 s with the first frame at line 0, from 0.6 over 120 s and from
// 0.3 under hiss over 105 s with it at line 96, every frame moves and none
// holds: their vote is bent by their moves, and read against it the rows
// with full signal are 3-7 K off. From 0.9 or 0.8 under hiss over 50-100 s,
// the hiss fading over the first frame (rising over the last) bends its
// wedges to one level, or to a move away from the full one, read low: lent
// to the rows where the climb has ended, or to the next frame's, that
// level reads them 3-5 K off. On 520 lines from 0, 0.6 or 0.8 over 120 s
// with the first frame at line 0, no frame holds and the climb's top lies
// in a moving frame's hold, above the level at any frame's centre: read at
// that, the rows with full signal read 4-20 K cold. On 520 lines from 0,
// or from 0.3 under hiss, over 105 s with the first frame at line 0, the
// frame whose lines give the space view sinks over its last 72 lines: read
// at its centre's level, space reads too dark and every row 3.4-4 K cold.
// From 0 over 45 s with the first frame at line 80, the climb ends at that
// frame's line 10: the move its wedges fit over those lines, carried on
// over the 80 lines before it, is far shallower than the climb their sync
// shows, and reads them 30 K warm. From 0.3 under hiss over 60 s on 1200
// lines at 20 dB with the first frame at line 80, the sink begins in the
// last frame: the move its last wedges fit, carried on over the rows after
// it and weighed against their sync by its error at its one knee alone,
// read them 4.7 K warm. From 0.8 over 45 s on 1200 lines at 20 dB with the
// first frame at line 64, the climb ends at that frame's line 26: the 32
// lines before the frame that the demodulator has settled on give too few
// runs of sync to weigh its fitted move against, and read the rows before
// it 7.7 K cold; the frame's own lines up to its knee climb with them.
// From 0 over 30 s on 1200 lines with the first frame at line 2, the sink
// starts at the last frame's line 114, where no wedge fit shows it: only
// the sync of the 14 settled lines after the frame and of the frame's own
// last lines tells it, and read at the frame's level the rows after it
// read 39 K warm. From 0 over 30 s with the first frame at line 48, the
// climb ends at that frame's line 12; from 0.3 under hiss over 30 s on
// 1200 lines at 20 dB with it at line 0, the sink starts at the last
// frame's line 116. The frame's wedges fit the move with its knee at the
// nearest to the frame's edge they can place one, bent shallow over the
// lines they can place, and carried on it reads the rows beyond 25-27 K warm.
// From 0 over 120 s with the first frame at line 37 the last frame lies
// wholly in the sink, and from 0.3 under hiss over 90 s with it at line 48
// the first frame wholly in the climb: their unread wedges at the frame's
// end (its darkest at its start) barely bend a fit of the move, which holds
// over a dozen lines there. Carried on from that hold, at the slope the
// hold bent, the rows after the last frame read 17 K warm and those before
// the first 10 K. From 0 over 30 s at 12 dB with the first frame at line 95,
// the sink starts at the last frame's line 105, where the sync of the lines
// after it and the frame's own place it: the wedge or two it reaches bend
// a fitted move back over lines that hold, and carried on, that shallow
// move reads the rows after the frame 4.5 K warm.
const RampCase kCases[] = {
    {"From0_3UnderHissOffset2", 0.3, 0.3, 2},
    {"From0_3UnderHissOffset37", 0.3, 0.3, 37},
    {"From0_3UnderHissOffset95", 0.3, 0.3, 95},
    {"From0_6Offset2", 0.6, 0, 2},
    {"From0_6Offset37", 0.6, 0, 37},
    {"From0_6Offset95", 0.6, 0, 95},
    {"From0_8Offset2", 0.8, 0, 2},
    {"From0_8Offset37", 0.8, 0, 37},
    {"From0_8Offset95", 0.8, 0, 95},
    {"From0Over45sOffset0", 0, 0, 0, 45},
    {"From0Over90sOffset16", 0, 0, 16, 90},
    {"From0_3UnderHissOver90sOffset32", 0.3, 0.3, 32, 90},
    {"From0_8Over120sOffset32", 0.8, 0, 32, 120},
    {"ShortFrom0Over105sOffset104", 0, 0, 104, 105, 640},
    {"ShortFrom0Over120sOffset96", 0, 0, 96, 120, 640},
    {"ShortFrom0_8Over120sOffset0", 0.8, 0, 0, 120, 640},
    {"ShortAosOnlyFrom0_8Over120sOffset8At25dB", 0.8, 0, 8, 120, 640, 25, false},
    {"ShortFrom0Over60sOffset96", 0, 0, 96, 60, 520},
    {"ShortFrom0_3UnderHissOver105sOffset72At25dB", 0.3, 0.3, 72, 105, 640, 25},
    {"ShortFrom0Over90sOffset64At20dB", 0, 0, 64, 90, 520, 20},
    {"ShortFrom0_8Over120sOffset64At20dB", 0.8, 0, 64, 120, 640, 20},
    {"ShortFrom0_8Over90sOffset0", 0.8, 0, 0, 90, 520},
    {"From0_8Over120sOffset48Within1K", 0.8, 0, 48, 120, 900, 30, true, 1.0},
    {"From0_8Over70sOffset96At25dBWithin1_5K", 0.8, 0, 96, 70, 1000, 25, true, 1.5, 3},
    {"From0_3UnderHissOffset104At12dB", 0.3, 0.3, 104, 60, 900, 12, true, 6, 5},
    {"From0_8Over50sOffset112At25dB", 0.8, 0, 112, 50, 1000, 25, true, 3, 2},
    {"ShortFrom0Over90sOffset0At20dB", 0, 0, 0, 90, 520, 20},
    {"ShortFrom0_6Over120sOffset96", 0.6, 0, 96, 120, 520},
    {"ShortFrom0_3UnderHissOver105sOffset96", 0.3, 0.3, 96, 105, 520},
    {"From0_9UnderHissOver50sOffset0", 0.9, 0.9, 0, 50},
    {"From0_9UnderHissOver65sOffset0", 0.9, 0.9, 0, 65},
    {"From0_9UnderHissOver80sOffset48", 0.9, 0.9, 48, 80},
    {"From0_8UnderHissOver100sOffset48", 0.8, 0.8, 48, 100},
    {"ShortFrom0Over120sOffset0", 0, 0, 0, 120, 520},
    {"ShortFrom0_6Over120sOffset0", 0.6, 0, 0, 120, 520},
    {"ShortFrom0_8Over120sOffset0Of520Lines", 0.8, 0, 0, 120, 520},
    {"ShortFrom0Over105sOffset0", 0, 0, 0, 105, 520},
    {"ShortFrom0_3UnderHissOver105sOffset0At20dB", 0.3, 0.3, 0, 105, 520, 20},
    {"From0Over45sOffset80", 0, 0, 80, 45, 900, 30, true, 3, 9},
    {"From0_3UnderHissOver60sOffset80At20dB", 0.3, 0.3, 80, 60, 1200, 20, true, 3, 0, 3.5},
    {"From0_8Over45sOffset64At20dB", 0.8, 0, 64, 45, 1200, 20, true, 3, 6.5},
    {"From0Over30sOffset2Of1200Lines", 0, 0, 2, 30, 1200, 30, true, 3, 0, 5},
    {"From0Over30sOffset48", 0, 0, 48, 30, 900, 30, true, 3, 6},
    {"From0_3UnderHissOver30sOffset0Of1200LinesAt20dB", 0.3, 0.3, 0, 30, 1200, 20, true, 3, 0, 5},
    {"From0Over120sOffset37", 0, 0, 37, 120, 900, 30, true, 3, 0, 5},
    {"From0_3UnderHissOver90sOffset48", 0.3, 0.3, 48, 90, 900, 30, true, 3, 5},
    {"From0Over30sOffset95At12dB", 0, 0, 95, 30, 900, 12, true, 6, 0, 3},
};

class APTLevelAtAosLos : public testing::TestWithParam<RampCase> {};

TEST_P(APTLevelAtAosLos, EveryRowWithFullSignalKeepsItsTemperatures)
{
    const RampCase& c = GetParam();
    TAPT apt;
    const int lines = DecodeRampedPass(c, "ramped.wav", apt);
    ASSERT_GT(lines, c.lines - 5);
    EXPECT_TRUE(apt.CheckTelemetry(true)) << "so \"Don't save poor quality waves\" keeps the recording";
    apt.SaveImage(2);
    ASSERT_TRUE(apt.CheckTelemetry(false));
    EXPECT_EQ(apt.ChannelA, avhrrCh2);
    EXPECT_EQ(apt.ChannelB, avhrrCh4);
    apt.Calibrate();
    ASSERT_TRUE(apt.Flags & aptThermalValid);
    const int rampLines = int(2 * c.rampSeconds);
    for (int row = rampLines + 10; row < lines - (c.sinksAtLos ? rampLines : 0) - 10; ++row)
        ASSERT_NEAR(apttest::MeanTemperatureError(apt, row, row + 1), 0.0, c.withinKelvin) << "row " << row;
    // The climb's rows before the first frame carry on the first frame's move.
    if (c.climbRowsKelvin > 0) {
        EXPECT_NEAR(apttest::MeanTemperatureError(apt, 10, c.frameOffset), 0.0, c.climbRowsKelvin);
    }
    // The sink's rows after the last frame carry on the last frame's move.
    if (c.sinkRowsKelvin > 0) {
        const int afterLast = c.frameOffset + apt::kFrameLines * ((lines - c.frameOffset) / apt::kFrameLines);
        EXPECT_NEAR(apttest::MeanTemperatureError(apt, afterLast, lines - 10), 0.0, c.sinkRowsKelvin);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, APTLevelAtAosLos, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RampCase>& info) { return info.param.name; });

// Heavy hiss at the pass's ends, fading to 12-25 dB as the level climbs
// (rising as it sinks). The hiss bends the sync's square wave and the edge
// frame's wedges as a level moving would. Where the level holds, read so,
// the rows after the last frame came out 12 K cold; from 0.7 over 120 s,
// those before the first frame 10 K cold; from 0.7 over 65 s at 12 dB,
// those after the last 5.5 K cold. Read at the views' span, which the hiss
// narrows, the rows before a frame at line 112, from 0.95 over 100 s at
// 17 dB at AOS, came out 3 K cold. Their level is judged on the median
// grey, which hiss scattering words past the grey scale's ends does not
// bias as it biases a mean temperature.
const RampCase kHissCases[] = {
    {"LevelHoldsUnderHissOver80sOffset32At25dB", 1, 1, 32, 80, 900, 25},
    {"From0_7UnderHissOver120sOffset32At25dB", 0.7, 0.7, 32, 120, 900, 25},
    {"From0_7UnderHissOver65sOffset32At12dB", 0.7, 0.7, 32, 65, 900, 12},
    {"From0_95UnderHissOver100sOffset112At17dBAtAos", 0.95, 0.95, 112, 100, 900, 17, false},
};

// Decodes the ramped pass as NOAA 18's and calibrates it: the lines
// decoded, or -1 where it could not be written, read as telemetry or given
// a thermal calibration.
int CalibratedRampedPass(const RampCase& c, const QString& name, TAPT& apt)
{
    const int lines = DecodeRampedPass(c, name, apt);
    if (lines < c.lines - 5)
        return -1;
    apt.SaveImage(2);
    if (!apt.CheckTelemetry(false))
        return -1;
    apt.Calibrate();
    return (apt.Flags & aptThermalValid) ? lines : -1;
}

// The pass's line after its last whole frame.
int AfterLastFrame(const RampCase& c, int lines)
{
    return c.frameOffset + apt::kFrameLines * ((lines - c.frameOffset) / apt::kFrameLines);
}

class APTLevelUnderHissAtAosLos : public testing::TestWithParam<RampCase> {};

TEST_P(APTLevelUnderHissAtAosLos, TheRowsBeyondTheEdgeFramesKeepTheirLevel)
{
    const RampCase& c = GetParam();
    TAPT apt;
    const int lines = CalibratedRampedPass(c, "hissy.wav", apt);
    ASSERT_GT(lines, 0) << "decoded, read as telemetry and calibrated";
    EXPECT_NEAR(apttest::MedianLevelError(apt, 10, c.frameOffset), 0.0, 3.0) << "before the first frame";
    EXPECT_NEAR(apttest::MedianLevelError(apt, AfterLastFrame(c, lines), lines - 10), 0.0, 3.0)
        << "after the last frame";
}

INSTANTIATE_TEST_SUITE_P(Cases, APTLevelUnderHissAtAosLos, testing::ValuesIn(kHissCases),
                         [](const testing::TestParamInfo<RampCase>& info) { return info.param.name; });

// The same hiss over the edge frames' own lines bends their wedges as a move
// of the level would, which their lines then followed. From 0.8 under hiss
// over 120 s at 20 dB, the first frame's rows read up to 6.5 K cold; over
// 80 s at 17 dB, the last frame's up to 5 K warm.
const RampCase kEdgeFrameHissCases[] = {
    {"From0_8UnderHissOver120sOffset32At20dB", 0.8, 0.8, 32, 120, 900, 20},
    {"From0_8UnderHissOver80sOffset95At17dB", 0.8, 0.8, 95, 80, 900, 17},
};

class APTEdgeFramesUnderHiss : public testing::TestWithParam<RampCase> {};

TEST_P(APTEdgeFramesUnderHiss, TheEdgeFramesRowsKeepTheirLevel)
{
    const RampCase& c = GetParam();
    TAPT apt;
    const int lines = CalibratedRampedPass(c, "hissy-frames.wav", apt);
    ASSERT_GT(lines, 0) << "decoded, read as telemetry and calibrated";
    // A run at a time: a run sees the level of its part of the frame, and
    // its median grey stands out of the hiss.
    constexpr int kRun = 32;
    for (const int frameStart : {c.frameOffset, AfterLastFrame(c, lines) - apt::kFrameLines})
        for (int row = std::max(frameStart, 10); row + kRun <= frameStart + apt::kFrameLines; row += kRun)
            EXPECT_NEAR(apttest::MedianLevelError(apt, row, row + kRun), 0.0, 4.0) << "rows from " << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, APTEdgeFramesUnderHiss, testing::ValuesIn(kEdgeFrameHissCases),
                         [](const testing::TestParamInfo<RampCase>& info) { return info.param.name; });


// A climb from nothing whose first frame starts with the pass: the signal
// begins within that frame, whose wedges read full where they have signal
// at all. Its views read the climb's rows: over 45 s at 20 and 30 dB,
// those above half the level read up to 30 K warm at the level of its
// wedges.
const RampCase kSignalBeginsCases[] = {
    {"From0Over45sOffset0", 0, 0, 0, 45},
    {"From0Over45sOffset0At20dB", 0, 0, 0, 45, 900, 20},
};

class APTSignalBeginsInFrame : public testing::TestWithParam<RampCase> {};

TEST_P(APTSignalBeginsInFrame, TheClimbsRowsAboveHalfTheLevelKeepTheirTemperatures)
{
    const RampCase& c = GetParam();
    TAPT apt;
    ASSERT_GT(CalibratedRampedPass(c, "begins.wav", apt), 0) << "decoded, read as telemetry and calibrated";
    // The ramp's steps reach 0.6 of the level at 60 % of the climb, two lines a second.
    const int fromRow = int(1.2 * c.rampSeconds), climbEnd = int(2 * c.rampSeconds);
    constexpr int kRun = 8;
    for (int row = fromRow; row + kRun <= climbEnd; row += kRun)
        EXPECT_NEAR(apttest::MeanTemperatureError(apt, row, row + kRun), 0.0, 3.0) << "rows from " << row;
}

INSTANTIATE_TEST_SUITE_P(Cases, APTSignalBeginsInFrame, testing::ValuesIn(kSignalBeginsCases),
                         [](const testing::TestParamInfo<RampCase>& info) { return info.param.name; });

}  // namespace
