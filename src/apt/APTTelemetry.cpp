// Telemetry: the frames of 16 wedges of 8 lines beside each video channel,
// the grey-scale calibration of every line against the wedges, the channel
// identification from wedge 16, and the thermal calibration (NOAA KLM
// method: PRT temperatures, blackbody radiance, linear radiance with a
// quadratic non-linearity correction, inverse Planck with band correction).
#include "apt/APT.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

namespace {

constexpr int kFrameLines = 128;
constexpr int kWedgeLines = 8;
constexpr int kTelemetryWords = 45;
constexpr int kMinTelemetryLines = 192;
// In the frame search a line of the black wedge 9 reads at least this part
// of the column's mean line: between black and wedge 1 at any recording level.
constexpr double kDarkFloorOfMean = 0.2;

// Calibrated values of wedges 1..9.
constexpr double kReferenceWedges[9] = {31.07, 63.02, 94.96, 126.9, 158.86, 191.1, 228.62, 255, 0};

constexpr double kC1 = 1.1910427e-05;  // mW/(m2 sr cm-4)
constexpr double kC2 = 1.4387752;      // cm K
constexpr double kZeroCelsius = 273.15;
constexpr double kColdest = 213.15;  // -60 degrees C: white
constexpr double kWarmest = 313.15;  // +40 degrees C: black

struct Prt {
    double d0, d1, d2;
};
struct Band {
    double waveNumber, a, b;  // central wave number (cm-1), band correction T* = a + b T
    double ns, b0, b1, b2;    // space radiance and non-linearity correction
};
struct SpacecraftCalibration {
    Prt prt[4];
    Band band[3];  // channel 4, channel 5, channel 3B
};

// By TSpacecraftModel: NOAA 12, 14, 15, 17, 18.
constexpr SpacecraftCalibration kCalibration[5] = {
    {{{276.597, 0.051275, 1.363e-06}, {276.597, 0.051275, 1.363e-06}, {276.597, 0.051275, 1.363e-06},
      {276.597, 0.051275, 1.363e-06}},
     {{912.01, 0.33781, 1.038, 26.9149, 0.973525, 6.12575e-06, 0},
      {0, 0, 0, 0, 0.25, 0.25, 0.25},
      {2638.05, -11.0, 1.038, 0, 0, 0, 0}}},
    {{{276.60157, 0.051045, 1.36328e-06}, {276.62531, 0.050909, 1.47266e-06},
      {276.67413, 0.050907, 1.47656e-06}, {276.59258, 0.050966, 1.47656e-06}},
     {{925.4075, 0.33781, 0.998719, -4.5, 4.76, -0.0932, 0.0004524},
      {839.8979, 0.304558, 0.999024, -3.61, 3.83, -0.0659, 0.0002811},
      {2695.9743, 1.621256, 0.998015, 0, 0, 0, 0}}},
    {{{276.60157, 0.051045, 1.36328e-06}, {276.62531, 0.050909, 1.47266e-06},
      {276.67413, 0.050907, 1.47656e-06}, {276.59258, 0.050966, 1.47656e-06}},
     {{925.4075, 0.33781, 0.998719, -4.5, 4.76, -0.0932, 0.0004524},
      {839.8979, 0.304558, 0.999024, -3.61, 3.83, -0.0659, 0.0002811},
      {2695.9743, 1.621256, 0.998015, 0, 0, 0, 0}}},
    {{{276.628, 0.05098, 1.371e-06}, {276.538, 0.05098, 1.371e-06}, {276.761, 0.05097, 1.369e-06},
      {276.66, 0.051, 1.348e-06}},
     {{926.2947, 0.271683, 0.998794, -8.55, 8.22, -0.15795, 0.00075579},
      {839.8246, 0.30918, 0.999012, -3.97, 4.31, -0.07318, 0.00030976},
      {2669.3554, 1.70238, 0.997378, 0, 0, 0, 0}}},
    {{{276.601, 0.0509, 1.657e-06}, {276.683, 0.05101, 1.482e-06}, {276.565, 0.05117, 1.313e-06},
      {276.615, 0.05103, 1.484e-06}},
     {{928.146, 0.436645, 0.998607, -5.53, 5.82, -0.11069, 0.00052337},
      {833.2532, 0.253179, 0.999057, -2.22, 2.67, -0.0436, 0.00017715},
      {2659.7952, 1.698704, 0.99696, 0, 0, 0, 0}}},
};

double Clamp(double v, double low, double high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

// The middle of values (the mean of the middle two for an even count).
double Median(double* first, double* last)
{
    const std::ptrdiff_t n = last - first;
    if (n <= 0)
        return 0;
    double* upper = first + n / 2;
    std::nth_element(first, upper, last);
    if (n % 2)
        return *upper;
    return (*std::max_element(first, upper) + *upper) / 2;
}

// A frame's wedge that strays more than this many grey levels (on the
// reference's own scale from black to white) from the wedge's reference is
// taken as damaged and reads as the reference.
constexpr double kWedgeTolerance = 5;
// The standard deviation of normal noise over its median absolute deviation.
constexpr double kDeviationsPerMad = 1.4826;
// Lines that lie within this many standard deviations of the noise from
// their median are read, and those within a grey level whatever the noise
// (noise-free lines). A line of a weak pass reads up to five standard
// deviations low now and then; nothing but damage strays further.
constexpr double kNearDeviations = 6;
constexpr double kLeastNear = 1;

// The mean of the values within near of centre; centre itself with none.
double MeanNear(const double* first, const double* last, double centre, double near)
{
    double sum = 0;
    int count = 0;
    for (const double* v = first; v < last; ++v) {
        if (std::fabs(*v - centre) <= near) {
            sum += *v;
            ++count;
        }
    }
    return count ? sum / count : centre;
}

// The mean of the values near their median, the noise read from the values
// themselves (the space view's lines).
double MeanNearMedian(const double* first, const double* last)
{
    std::vector<double> values(first, last);
    const double median = Median(values.data(), values.data() + values.size());
    for (double& v : values)
        v = std::fabs(v - median);
    const double noise = kDeviationsPerMad * Median(values.data(), values.data() + values.size());
    return MeanNear(first, last, median, std::max(kLeastNear, kNearDeviations * noise));
}

// The median of the lines of a stretch that are present (NaN: missing).
double MedianOfPresent(const double* first, const double* last)
{
    double present[kWedgeLines];
    int count = 0;
    for (const double* v = first; v < last && count < kWedgeLines; ++v)
        if (!std::isnan(*v))
            present[count++] = *v;
    return Median(present, present + count);
}

// The standard deviation of the line means of a stretch that begins where a
// wedge begins (a missing line is NaN), each line against its own wedge's
// median: neither a few shifted rows nor one wedge's eight lines mislead it.
double LineNoise(const double* lines, int count)
{
    std::vector<double> deviations;
    for (int first = 0; first < count; first += kWedgeLines) {
        const int end = std::min(first + kWedgeLines, count);
        const double median = MedianOfPresent(lines + first, lines + end);
        for (int k = first; k < end; ++k)
            if (!std::isnan(lines[k]))
                deviations.push_back(std::fabs(lines[k] - median));
    }
    return kDeviationsPerMad * Median(deviations.data(), deviations.data() + deviations.size());
}

// One wedge read from the line means of a telemetry column: lines[0..count)
// is a stretch that begins where a wedge begins (a frame's worth of wedges
// around the one read; a missing line is NaN), and the wedge read begins at
// lines[wedge]. Its lines read alike but for noise, and a drop-out in the
// audio leaves a few rows read shifted until the line sync catches up: the
// wedge is the mean of its lines near their median, as precise as a plain
// mean where nothing is damaged and deaf to the shifted rows like a median.
// The noise is read over the whole stretch.
double ReadWedge(const double* lines, int count, int wedge)
{
    const double* first = lines + wedge;
    const double* last = lines + std::min(wedge + kWedgeLines, count);
    if (std::all_of(first, last, [](double v) { return std::isnan(v); }))
        return 0;
    // A missing line (NaN) is near nothing.
    return MeanNear(first, last, MedianOfPresent(first, last),
                    std::max(kLeastNear, kNearDeviations * LineNoise(lines, count)));
}

// The first line of the stretch that ReadWedge reads around the wedge that
// begins at line: up to half a frame before it, in whole wedges.
int StretchStart(int line) { return line - kWedgeLines * std::min(kFrameLines / 2 / kWedgeLines, line / kWedgeLines); }

// The wedge read from the work column over lines first..first+7 (those below end).
double WedgeOfWork(const double* work, int first, int end)
{
    const int from = StretchStart(first);
    const int to = std::min(end, first + kFrameLines / 2);
    return ReadWedge(work + from, to - from, first - from);
}

// The step into line i of the work column: its four lines before over its
// four lines from i. The black wedge reads near 0, so noise alone can make
// their sum tiny or negative and a line or two beside the step win; below a
// dark floor (of four lines) every black reads the same and the step itself wins.
double StepAt(const double* work, int i, double darkFloor)
{
    const double below = std::max(work[i] + work[i + 1] + work[i + 2] + work[i + 3], darkFloor);
    return (work[i - 4] + work[i - 3] + work[i - 2] + work[i - 1]) / below;
}

using FrameWedges = std::array<double, 16>;

// Two wedge readings of one level differ by up to this many standard
// deviations of their difference through noise alone.
constexpr double kAlikeDeviations = 4;
// A noise gate or squelch in the audio path cuts the darkest wedges to
// black; more than two cut leave too little of the grey scale to read.
constexpr int kMostCutWedges = 2;
// A sound card driven into clipping squeezes the brightest wedges into this
// top part of the scale from black to white, their steps shrinking.
constexpr double kSqueezedWhite = 0.15;
// Between a gate's black and a clipped white a step rises by at least this
// part of the mean step from black to white; a strong gamma (2.2) makes its
// darkest steps about a quarter of it.
constexpr double kLeastStepOfMean = 0.2;

// What two wedges' readings of one level in a frame can differ by; the
// floor keeps noise-free readings to the same rules.
double AlikeWithin(const FrameWedges& wedges, double lineNoise)
{
    return std::max(kAlikeDeviations * std::sqrt(2.0 / kWedgeLines) * lineNoise, (wedges[7] - wedges[8]) / 256);
}

// The first wedges that read as the black wedge 9: a gate's cut.
std::size_t WedgesAtBlack(const FrameWedges& wedges, double lineNoise)
{
    const double alike = AlikeWithin(wedges, lineNoise);
    std::size_t m = 0;
    while (m < 8 && wedges[m] <= wedges[8] + alike)
        ++m;
    return m;
}

// Wedges 1..8 climb from black to white as a grey scale does through any
// monotone curve an audio chain bends it by (clipped, gated, a gamma or a
// knee, at whatever level the sound card records): they never fall by more
// than noise, the black wedge 9 lies well below white, only a gate's black
// may hold the first wedges level and only a clipped white the last, and
// between the two every step rises clearly, by more than noise and by a
// good part of the mean step. The frame search always settles on some line,
// even in pure noise, and a pass's ends are often receiver noise or no
// signal at all: a frame that does not read as this grey scale is no
// telemetry. Receiver noise over a few of a frame's wedges reads as a level
// run that lies neither at black nor in the squeezed white. lineNoise is the
// standard deviation of the frame's line means about their wedges.
bool IsGreyScale(const FrameWedges& wedges, double lineNoise)
{
    const double black = wedges[8];
    const double white = wedges[7];
    const double span = white - black;
    const double alike = AlikeWithin(wedges, lineNoise);
    if (!(span > 8 * alike))
        return false;
    for (std::size_t m = 0; m < 7; ++m)
        if (wedges[m + 1] < wedges[m] - alike)
            return false;
    std::size_t m = WedgesAtBlack(wedges, lineNoise);
    const double squeezed = white - std::max(alike, kSqueezedWhite * span);
    const double leastStep = std::max(alike, kLeastStepOfMean * span / 8);
    if (m > kMostCutWedges || !(wedges[m] < squeezed))
        return false;
    for (; m < 7 && wedges[m] < squeezed; ++m)
        if (!(wedges[m + 1] - wedges[m] > leastStep))
            return false;
    return true;
}

// A median of fewer frames than this can be led by one damaged frame.
constexpr std::ptrdiff_t kMinVotingFrames = 3;
// A frame whose wedges are no grey scale is still telemetry, with a wedge or
// more damaged, when at least this many of its 16 wedges agree with the
// reference; noise agrees with two or three by chance.
constexpr int kAgreeingWedges = 8;

// A frame's level against the reference: its wedges read as offset + gain
// times the reference's, as the sound card's level, riding over the pass or
// pumping, scales a frame. The gain is the median slope between two wedges
// of clearly different reference (Theil-Sen), so a few damaged wedges do not
// bend it.
struct FrameLevel {
    double offset = 0, gain = 1;
    double Expected(const FrameWedges& reference, std::size_t m) const { return offset + gain * reference[m]; }
};

FrameLevel LevelAgainst(const FrameWedges& frame, const FrameWedges& reference)
{
    const double apart = (reference[7] - reference[8]) / 16;
    std::vector<double> slopes;
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t j = i + 1; j < 16; ++j)
            if (std::fabs(reference[j] - reference[i]) >= apart)
                slopes.push_back((frame[j] - frame[i]) / (reference[j] - reference[i]));
    FrameLevel level;
    level.gain = Median(slopes.data(), slopes.data() + slopes.size());
    std::array<double, 16> offsets;
    for (std::size_t m = 0; m < 16; ++m)
        offsets[m] = frame[m] - level.gain * reference[m];
    level.offset = Median(offsets.data(), offsets.data() + offsets.size());
    return level;
}

// The wedges as the frames that read as a grey scale read them together:
// each wedge's median over them, at one level, that of the median of them
// all, so that frames read at different levels give one frame's shape.
// False with too few such frames for a median.
bool VoteWedges(const std::vector<FrameWedges>& frames, const std::vector<bool>& greyScale, FrameWedges& voted)
{
    std::vector<FrameWedges> voters;
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (greyScale[f])
            voters.push_back(frames[f]);
    if (std::ptrdiff_t(voters.size()) < kMinVotingFrames)
        return false;
    auto medianOfVoters = [&] {
        std::vector<double> values;
        for (std::size_t m = 0; m < 16; ++m) {
            values.clear();
            for (const FrameWedges& frame : voters)
                values.push_back(frame[m]);
            voted[m] = Median(values.data(), values.data() + values.size());
        }
    };
    medianOfVoters();
    const FrameWedges levels = voted;
    for (FrameWedges& frame : voters) {
        const FrameLevel level = LevelAgainst(frame, levels);
        if (level.gain > 0)
            for (double& v : frame)
                v = (v - level.offset) / level.gain;
    }
    medianOfVoters();
    return true;
}

// The frames held to a reference, and which of them are telemetry.
struct SettledFrames {
    std::vector<bool> greyScale;  // the whole frames that read as a grey scale
    std::vector<bool> telemetry;
    bool hasReference = false;
    FrameWedges reference{};
};

// Holds the frames to a reference and returns which frames are telemetry:
// the whole frames that read as a grey scale, and those that agree with the
// reference in most wedges. The reference is the vote of the frames that
// read as a grey scale: no frame damaged by a drop-out sets or bends the
// others, and frames of noise at the pass's ends have no say. With too few
// of them for a vote and a fallback frame given, it is the one of them that
// shows the most of its grey scale. A frame that reads as a grey scale is
// held to the reference at its own level (a level that rides or pumps over
// the pass scales it), one that only agrees with it at the reference's
// level (its damage would bend a fit of its level), and the part frame at
// the end at the level of the last frame that reads as a grey scale. A
// whole frame that is no telemetry stays as read, so that whoever reads the
// frames again (the calibration reads the flattened image) still sees that
// it is none. Without a reference every frame stays as read. The flattening
// does this to the image, and the calibration to the unflattened lines (the
// recorder judges a pass before its image is built).
SettledFrames SettleOnReference(std::vector<FrameWedges>& frames, const std::vector<double>& lineNoise,
                                std::size_t wholeFrames, int fallback)
{
    SettledFrames settled;
    std::vector<bool>& telemetry = settled.telemetry;
    telemetry.assign(frames.size(), false);
    for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f)
        telemetry[f] = IsGreyScale(frames[f], lineNoise[f]);
    settled.greyScale = telemetry;
    FrameWedges& reference = settled.reference;
    settled.hasReference = VoteWedges(frames, telemetry, reference);
    if (!settled.hasReference && fallback >= 0) {
        // A gate cuts the dark wedges of every frame, the silence before a
        // pass's signal begins those of one. Of equals, the fallback frame
        // (the search's clearest step from white to black).
        std::ptrdiff_t chosen = -1;
        std::size_t fewestCut = 9;
        for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f) {
            const std::size_t cut = telemetry[f] ? WedgesAtBlack(frames[f], lineNoise[f]) : 9;
            if (cut < fewestCut || (cut == fewestCut && cut < 9 && f == std::size_t(fallback))) {
                chosen = std::ptrdiff_t(f);
                fewestCut = cut;
            }
        }
        if (chosen >= 0) {
            reference = frames[std::size_t(chosen)];
            settled.hasReference = true;
        }
    }
    if (!settled.hasReference)
        return settled;
    FrameLevel lastLevel;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const bool greyScale = f < wholeFrames && telemetry[f];
        FrameLevel level = lastLevel;  // the part frame at the end
        if (f < wholeFrames)
            level = greyScale ? LevelAgainst(frames[f], reference) : FrameLevel{};
        const double tolerance = kWedgeTolerance / 255 * level.gain * (reference[7] - reference[8]);
        auto near = [&](std::size_t m) { return std::fabs(level.Expected(reference, m) - frames[f][m]) <= tolerance; };
        if (f < wholeFrames && !telemetry[f]) {
            int agreeing = 0;
            for (std::size_t m = 0; m < 16; ++m)
                agreeing += near(m);
            telemetry[f] = agreeing >= kAgreeingWedges;
            if (!telemetry[f])
                continue;
        }
        for (std::size_t m = 0; m < 16; ++m)
            if (!near(m))
                frames[f][m] = level.Expected(reference, m);
        if (greyScale)
            lastLevel = level;
    }
    return settled;
}

// A line of the space view that calibrates darker than this grey sees no space.
constexpr double kLeastSpaceGrey = 50;

int ImageToTelemetryColumn(int imageCol) { return imageCol == 86 ? 995 : 2035; }
int ImageToSpaceColumn(int imageCol) { return imageCol == 86 ? 39 : 1079; }

}  // namespace

QString TAPT::ChannelName(int channel)
{
    switch (channel) {
    case avhrrCh1: return "Visible Channel 1";
    case avhrrCh2: return "Visible Channel 2";
    case avhrrCh3A: return "Near-Infrared Channel 3A";
    case avhrrCh4: return "Thermal Infrared Channel 4";
    case avhrrCh5: return "Thermal Infrared Channel 5";
    case avhrrCh3B: return "Thermal Infrared Channel 3B";
    default: return "N/A";
    }
}

int TAPT::FindTelemetryFrame(int col, bool reuse)
{
    if (Lines < kMinTelemetryLines)
        return -1;
    if (!WorkColumn) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return -1;
        }
    }
    // A line's telemetry is the mean of its 45 words; on flattened lines
    // every word holds that mean already.
    double* work = WorkColumn.get();
    for (int i = 0; i < Lines; ++i) {
        const double* line = LineStore[i].get();
        double value = 0;
        if (line) {
            for (int w = col; w < col + kTelemetryWords; ++w)
                value += line[w];
            value /= kTelemetryWords;
        }
        work[i] = value;
    }
    if (reuse)
        return FramePhase;

    // The step from the brightest wedge 8 to the black wedge 9 lies 64 lines
    // into a frame. It is sought in the middle third of the pass, and every
    // frame there has its say: the steps of each frame phase are averaged, so
    // a frame damaged by a drop-out cannot outvote the others, and a phase met
    // once more than another (the third is not a whole number of frames) gains
    // nothing by it. The search reads four lines back, so it starts no earlier
    // than line 4 (short passes would otherwise read before the column).
    const int first = std::max(Lines / 3 - 64, 4);
    const int end = 2 * Lines / 3 - 64;
    double sum = 0;
    for (int i = first - 4; i < end + 4; ++i)
        sum += work[i];
    const double darkFloor = 4 * kDarkFloorOfMean * sum / (end - first + 8);
    if (!(darkFloor > 0)) {  // no signal at all
        Flags |= aptNoTelemetry;
        return -1;
    }
    std::array<double, kFrameLines> phaseScore{};
    std::array<int, kFrameLines> phaseSteps{};
    for (int i = first; i < end; ++i) {
        phaseScore[std::size_t(i % kFrameLines)] += StepAt(work, i, darkFloor);
        ++phaseSteps[std::size_t(i % kFrameLines)];
    }
    // The best phase (of equal phases the one met first), and of its lines
    // the one with the strongest step (of equal steps the first): the frame
    // handed on is the clearest of its phase, not one of the noise that can
    // lie in the middle third of a short pass.
    double bestMean = 0;
    int winner = -1;
    for (int i = first; i < end && i < first + kFrameLines; ++i) {
        const auto phase = std::size_t(i % kFrameLines);
        if (phaseScore[phase] / phaseSteps[phase] > bestMean) {
            bestMean = phaseScore[phase] / phaseSteps[phase];
            winner = i;
        }
    }
    for (int i = winner + kFrameLines; winner >= 0 && i < end; i += kFrameLines)
        if (StepAt(work, i, darkFloor) > StepAt(work, winner, darkFloor))
            winner = i;
    const int start = winner < 0 ? -1 : winner - 64;
    if (start < 0 || Lines < start % kFrameLines + kFrameLines) {
        Flags |= aptNoTelemetry;
        return -1;
    }
    return start;
}

double TAPT::WedgeMean(int col, int line) const
{
    // The wedge and the frame's worth of wedges around it, which give the noise.
    const int from = StretchStart(line);
    const std::vector<double> means = TelemetryLineMeans(col, from, std::min(Lines, line + kFrameLines / 2));
    return ReadWedge(means.data(), int(means.size()), line - from);
}

double TAPT::RawOfGrey(double grey) const
{
    const int frames = FramePhase < 0 ? 0 : (Lines - FramePhase) / kFrameLines;
    if (frames == 0)
        return grey;
    const int p = FramePhase + kFrameLines * std::min(Lines / 256, frames - 1);
    // Black (wedge 9) and wedges 1..8, darkest first; between two of them
    // the raw value moves linearly.
    double lowGrey = kReferenceWedges[8];
    double lowRaw = WedgeMean(995, p + kWedgeLines * 8);
    for (int m = 0; m < 8; ++m) {
        const double highRaw = WedgeMean(995, p + kWedgeLines * m);
        if (grey <= kReferenceWedges[m] || m == 7)
            return lowRaw + (grey - lowGrey) / (kReferenceWedges[m] - lowGrey) * (highRaw - lowRaw);
        lowGrey = kReferenceWedges[m];
        lowRaw = highRaw;
    }
    return grey;
}

std::vector<double> TAPT::TelemetryLineMeans(int col, int from, int to) const
{
    // Each word clamped to the grey scale; a missing line is NaN.
    std::vector<double> means;
    for (int i = from; i < to; ++i) {
        const double* values = LineStore[i].get();
        double sum = 0;
        for (int w = col; values && w < col + kTelemetryWords; ++w)
            sum += Clamp(values[w], 0, 255);
        means.push_back(values ? sum / kTelemetryWords : std::nan(""));
    }
    return means;
}

void TAPT::FlattenWedges(int col, int start)
{
    if (start < 0 || Lines < start % kFrameLines + kFrameLines)
        return;
    auto setWedge = [&](int first, double value) {
        for (int i = first; i < first + kWedgeLines && i < Lines; ++i)
            if (double* values = LineStore[i].get())
                std::fill(values + col, values + col + kTelemetryWords, value);
    };
    // Every frame's wedges read once; of a part frame at the end, those
    // that begin in the image. Where too few frames read as telemetry to
    // vote, the frame the search found is preferred as the reference.
    const int phase = start % kFrameLines;
    std::vector<FrameWedges> frames;
    std::vector<double> noise;
    for (int p = phase; p < Lines; p += kFrameLines) {
        FrameWedges wedges{};
        for (int q = 0; q < 16 && p + kWedgeLines * q < Lines; ++q)
            wedges[std::size_t(q)] = WedgeMean(col, p + kWedgeLines * q);
        frames.push_back(wedges);
        const std::vector<double> means = TelemetryLineMeans(col, p, std::min(Lines, p + kFrameLines));
        noise.push_back(LineNoise(means.data(), int(means.size())));
    }
    const auto whole = std::size_t((Lines - phase) / kFrameLines);
    SettleOnReference(frames, noise, whole, (start - phase) / kFrameLines);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int p = phase + kFrameLines * int(f);
        for (int q = 0; q < 16 && p + kWedgeLines * q < Lines; ++q)
            setWedge(p + kWedgeLines * q, frames[f][std::size_t(q)]);
    }
}

int TAPT::CalibrateChannel(int imageCol, bool identifyOnly)
{
    const int tcol = ImageToTelemetryColumn(imageCol);
    const int scol = ImageToSpaceColumn(imageCol);
    std::fill(std::begin(Wedges), std::end(Wedges), 0.0);
    if (Lines < kMinTelemetryLines || !WorkColumn)
        return -1;
    if (FramePhase < 0) {
        const int start = FindTelemetryFrame(tcol, false);
        if (start < 0)
            return -1;
        FramePhase = start % kFrameLines;
    } else {
        FindTelemetryFrame(tcol, true);
    }
    const double* work = WorkColumn.get();

    // One cubic per complete frame. A frame that is no telemetry, or whose
    // wedges give a singular fit, borrows the cubic of the nearest frame
    // fitted. Without enough frames of telemetry for a reference, each frame
    // is fitted as read.
    std::vector<FrameWedges> raws;
    std::vector<double> noise;
    for (int p = FramePhase; p < Lines - kFrameLines; p += kFrameLines) {
        FrameWedges raw;
        for (int m = 0; m < 16; ++m)
            raw[std::size_t(m)] = WedgeOfWork(work, p + kWedgeLines * m, Lines);
        raws.push_back(raw);
        noise.push_back(LineNoise(work + p, kFrameLines));
    }
    const SettledFrames settled = SettleOnReference(raws, noise, raws.size(), -1);
    const std::vector<bool>& telemetry = settled.telemetry;
    const int frames = static_cast<int>(raws.size());
    std::vector<Cubic>& cubics = frameCubics_;
    cubics.assign(raws.size(), Cubic{});
    // How many first wedges read as black: a gate's cut, or the silence
    // before a pass's signal begins in one frame. A frame that only agrees
    // with the reference is taken to share the fewest of those that read as
    // a grey scale.
    std::vector<std::size_t> atBlack(raws.size(), 9);
    for (int q = 0; q < frames; ++q)
        if (settled.greyScale[q])
            atBlack[q] = WedgesAtBlack(raws[q], noise[q]);
    const std::size_t fewestAtBlack = *std::min_element(atBlack.begin(), atBlack.end());
    for (int q = 0; q < frames; ++q)
        if (!settled.greyScale[q])
            atBlack[q] = fewestAtBlack;
    std::vector<bool> fitted(raws.size(), false);
    for (int q = 0; q < frames; ++q)
        fitted[q] = telemetry[q] && FitWedgeCubic(raws[q].data(), cubics[q]);
    // The frame nearest to q (of two, the earlier) of those eligible, -1 with none.
    auto nearest = [&](int q, const std::function<bool(int)>& eligible) {
        int best = -1;
        for (int r = 0; r < frames; ++r)
            if (eligible(r) && (best < 0 || std::abs(r - q) < std::abs(best - q)))
                best = r;
        return best;
    };
    auto isFitted = [&](int r) { return bool(fitted[r]); };
    if (nearest(0, isFitted) < 0)
        return -1;  // no frame reads as telemetry (noise) or none could be fitted
    for (int q = 0; q < frames; ++q)
        if (!fitted[q])
            cubics[q] = cubics[nearest(q, isFitted)];

    // The frame in the middle of the pass names the channel and gives the
    // thermal wedges and space; where it is no telemetry, the fitted frame
    // nearest to it. Of the frames that read as a grey scale, only those
    // that show the most of it: the silence before a pass's signal begins
    // can take the darkest wedges of one.
    int id = -1;
    if (Lines / 256 < frames) {
        int middle = nearest(Lines / 256, [&](int r) {
            return fitted[r] && settled.greyScale[r] && atBlack[r] == fewestAtBlack;
        });
        if (middle < 0)
            middle = nearest(Lines / 256, isFitted);
        const auto& raw = raws[middle];
        const Cubic& cubic = cubics[middle];
        for (int m = 0; m < 16; ++m)
            Wedges[m] = EvalCubic(cubic, raw[m]);
        // A PRT wedge that a gate cut to black tells no temperature (NaN),
        // and no thermal calibration holds.
        if (atBlack[middle] > 0)
            for (int m = 9; m < 13; ++m)
                if (raw[m] <= raw[8] + AlikeWithin(raw, noise[middle]))
                    Wedges[m] = std::nan("");
        // The frames' vote names the channel where there is one: wedge 16
        // ends a frame, 80 to 120 lines after wedges 1..6, and a level that
        // moves over the pass moves it against them in any one frame.
        const FrameWedges& named = settled.hasReference ? settled.reference : raw;
        double bestDistance = 10000;
        for (int m = 0; m < 6; ++m) {
            const double distance = (named[15] - named[m]) * (named[15] - named[m]);
            if (distance < bestDistance) {
                bestDistance = distance;
                id = m;
            }
        }
        if (!identifyOnly) {
            // Space is read from the frame's lines that see it: those that
            // calibrate brighter than 50, as the wedges are read. Without
            // one, space is unknown (NaN) and no thermal calibration holds.
            const int p = FramePhase + kFrameLines * middle;
            std::vector<double> spaceLines;
            for (int i = p; i < p + kFrameLines && i < Lines; ++i) {
                const double* values = LineStore[i].get();
                if (!values)
                    continue;
                double lineSum = 0;
                for (int w = scol + 3; w <= scol + 42; ++w)
                    lineSum += values[w];
                if (EvalCubic(cubic, lineSum / 40) > kLeastSpaceGrey)
                    spaceLines.push_back(lineSum / 40);
            }
            SpaceMean = spaceLines.empty()
                            ? std::nan("")
                            : EvalCubic(cubic, MeanNearMedian(spaceLines.data(), spaceLines.data() + spaceLines.size()));
        }
    }
    if (identifyOnly)
        return id;

    // Each line's cubic moves linearly from one frame's centre to the next;
    // lines before the first frame use the first, lines after the last the last.
    for (int i = 0; i < Lines; ++i) {
        double* values = LineStore[i].get();
        if (!values)
            continue;
        const int d = i - FramePhase;
        int f = d / kFrameLines;
        const int o = d % kFrameLines;
        const Cubic* a = nullptr;
        const Cubic* b = nullptr;
        double weightA = 1;
        if (f >= frames) {
            a = &cubics[frames - 1];
        } else if (o < 64) {
            a = &cubics[f];
            if (f >= 1) {
                b = &cubics[f - 1];
                weightA = (o + 64) / 128.0;
            }
        } else {
            a = &cubics[f];
            if (f + 1 < frames) {
                b = &cubics[f + 1];
                weightA = (192 - o) / 128.0;
            }
        }
        for (int w = scol; w < scol + 1001; ++w) {
            double v = EvalCubic(*a, values[w]);
            if (b)
                v = weightA * v + (1 - weightA) * EvalCubic(*b, values[w]);
            values[w] = Clamp(v, 0, 255);
        }
    }
    return id;
}

int TAPT::IdentifyChannelA(bool identifyOnly)
{
    const int id = CalibrateChannel(86, identifyOnly);
    ChannelA = (id >= avhrrCh1 && id <= avhrrCh3A) ? id : avhrrNone;
    if (ChannelA == avhrrNone)
        Flags |= aptNoTelemetry;
    return ChannelA;
}

int TAPT::IdentifyChannelB(bool identifyOnly)
{
    const int id = CalibrateChannel(1126, identifyOnly);
    const bool accepted = id == avhrrCh4 || (id == avhrrCh2 && SpacecraftModel == scNOAA18);
    ChannelB = accepted ? id : avhrrNone;
    if (ChannelB == avhrrNone)
        Flags |= aptNoTelemetry;
    return ChannelB;
}

bool TAPT::IsChannelPairValid(bool loose) const
{
    const bool aValid = ChannelA >= 0 && ChannelA <= 3;
    if (loose)
        return aValid || (ChannelB >= 1 && ChannelB <= 4);
    return aValid && ChannelB == avhrrCh4;
}

void TAPT::Calibrate()
{
    if (Flags & (aptCalibrated | aptNoTelemetry))
        return;
    KeepRawMicros();  // the raw lines change in place below
    Flags &= ~(aptNoTelemetry | aptThermalValid);
    ChannelA = ChannelB = avhrrNone;
    if (!WorkColumn && Lines > 0) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return;
        }
    }
    IdentifyChannelA(false);
    IdentifyChannelB(false);
    SetupThermal();
    WorkColumn.reset();
    if (!IsChannelPairValid(false))
        Flags |= aptNoTelemetry;
    Flags |= aptCalibrated;
}

bool TAPT::CheckTelemetry(bool loose)
{
    auto answer = [&] {
        if (!loose)
            return !(Flags & aptNoTelemetry);
        return ChannelA >= 0 || (ChannelB >= 3 && ChannelB <= 4);
    };
    if (Flags & aptCalibrated)
        return answer();
    if (!WorkColumn && Lines > 0) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return false;
        }
    }
    ChannelA = ChannelB = avhrrNone;
    IdentifyChannelB(true);
    IdentifyChannelA(true);
    WorkColumn.reset();
    if (!IsChannelPairValid(loose))
        Flags |= aptNoTelemetry;
    return answer();
}

bool TAPT::IdentifyChannel(bool channelB)
{
    if (!(Flags & aptCalibrated)) {
        if (Flags & aptNoTelemetry)
            return false;
        if (!WorkColumn && Lines > 0) {
            WorkColumn.reset(new (std::nothrow) double[Lines]());
            if (!WorkColumn) {
                StopFlags |= aptStopNoMemory;
                return false;
            }
        }
        if (channelB)
            IdentifyChannelB(true);
        else
            IdentifyChannelA(true);
        WorkColumn.reset();
    }
    return !(Flags & aptNoTelemetry);
}

QString TAPT::GetChannelName(bool channelB)
{
    if (Flags & aptNoTelemetry)
        return "N/A";
    if ((Flags & aptCalibrated) || IdentifyChannel(channelB)) {
        if (!channelB && ChannelA >= avhrrCh1 && ChannelA <= avhrrCh3A)
            return ChannelName(ChannelA);
        if (channelB && ChannelB == avhrrCh4)
            return ChannelName(ChannelB);
    }
    return "N/A";
}

bool TAPT::SetupThermal()
{
    Flags &= ~aptThermalValid;
    if ((Flags & aptNoTelemetry) || ChannelB <= avhrrCh3A || SpacecraftModel < 0 || SpacecraftModel > 4 ||
        std::isnan(SpaceMean))
        return false;
    // A band without coefficients (NOAA 12 channel 5) cannot be calibrated;
    // its formulas would only give NaN.
    const Band& band = kCalibration[SpacecraftModel].band[ChannelB - 3];
    if (band.waveNumber == 0 || band.b == 0)
        return false;
    Flags |= aptThermalValid;
    ComputeBlackbody();
    if (!std::isfinite(ThermalCal.BlackbodyRadiance))
        Flags &= ~aptThermalValid;
    return (Flags & aptThermalValid) != 0;
}

void TAPT::ComputeBlackbody()
{
    ThermalCal.Band = ChannelB - 3;
    const SpacecraftCalibration& cal = kCalibration[SpacecraftModel];
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        const double count = Wedges[9 + k] * 4;  // 8-bit wedge to 10-bit count
        sum += cal.prt[k].d0 + cal.prt[k].d1 * count + cal.prt[k].d2 * count * count;
    }
    const double blackbodyKelvin = sum / 4;
    const Band& band = cal.band[ThermalCal.Band];
    const double effective = band.a + band.b * blackbodyKelvin;
    const double v = band.waveNumber;
    ThermalCal.BlackbodyRadiance = kC1 * v * v * v / (std::exp(kC2 * v / effective) - 1);
    ThermalCal.SpaceCount = SpaceMean * 4;
    ThermalCal.BlackbodyCount = Wedges[14] * 4;
}

void TAPT::ThermalCalibrate(double x, double& grey, double& kelvin) const
{
    const double n = ThermalCal.SpaceCount - ThermalCal.BlackbodyCount;
    if (n == 0)
        return;
    const Band& band = kCalibration[SpacecraftModel].band[ThermalCal.Band];
    const double v = band.waveNumber;
    const double linear =
        band.ns + (ThermalCal.SpaceCount - 4 * x) * (ThermalCal.BlackbodyRadiance - band.ns) / n;
    const double radiance = linear + band.b0 + band.b1 * linear + band.b2 * linear * linear;
    const double t = radiance == 0 ? 1 : kC1 * v * v * v / radiance + 1;
    double temperature = kZeroCelsius;
    if (t > 0 && t != 1)
        temperature = (kC2 * v / std::log(t) - band.a) / band.b;
    if (!std::isfinite(temperature))
        temperature = kZeroCelsius;
    kelvin = Clamp(temperature, kColdest, kWarmest);
    grey = Clamp((kZeroCelsius - temperature + 40) * 0.01 * 255, 0, 255);
}

void TAPT::GetTemperature(int row, int col, double& grey, double& kelvin) const
{
    grey = 0;
    kelvin = kZeroCelsius;
    if (!(Flags & aptThermalValid))
        return;
    if (row < 0 || row >= Lines || col < 0 || col >= kLineWidth || !LineStore[row])
        return;
    const double value = LineStore[row][col];
    if (SpacecraftModel >= 0 && SpacecraftModel <= 4) {
        ThermalCalibrate(value, grey, kelvin);
    } else {
        grey = Clamp(value, 0, 255);
        kelvin = Clamp((255 - value) * 100 / 255 - 60 + kZeroCelsius, kColdest, kWarmest);
    }
}

bool TAPT::FitWedgeCubic(const double* raw, Cubic& cubic)
{
    return FitPolynomial(raw, kReferenceWedges, 9, 3, cubic.c);
}

double TAPT::EvalCubic(const Cubic& cubic, double x)
{
    return cubic.c[0] + x * (cubic.c[1] + x * (cubic.c[2] + x * cubic.c[3]));
}

bool TAPT::FitPolynomial(const double* x, const double* y, int n, int degree, double* coefficients)
{
    const int size = degree + 1;
    if (size > 8)
        return false;
    double m[64] = {};
    double b[8] = {};
    for (int r = 0; r < size; ++r) {
        for (int c = 0; c < size; ++c) {
            double sum = 0;
            for (int i = 0; i < n; ++i)
                sum += std::pow(x[i], r + c);
            m[r * size + c] = sum;
        }
        double sum = 0;
        for (int i = 0; i < n; ++i)
            sum += y[i] * std::pow(x[i], r);
        b[r] = sum;
    }
    if (!SolveLinear(m, b, size))
        return false;
    std::copy(b, b + size, coefficients);
    return true;
}

bool TAPT::SolveLinear(double* m, double* b, int n)
{
    // Gaussian elimination with row pivoting, row-major n x n; b becomes the
    // solution. A pivot that is zero, or lost in rounding against its column,
    // means the system has no unique solution.
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int r = k + 1; r < n; ++r)
            if (std::fabs(m[r * n + k]) > std::fabs(m[pivot * n + k]))
                pivot = r;
        double rowScale = 0;
        for (int c = k; c < n; ++c)
            rowScale = std::max(rowScale, std::fabs(m[pivot * n + c]));
        if (m[pivot * n + k] == 0 || std::fabs(m[pivot * n + k]) <= 1e-12 * rowScale)
            return false;
        if (pivot != k) {
            for (int c = 0; c < n; ++c)
                std::swap(m[k * n + c], m[pivot * n + c]);
            std::swap(b[k], b[pivot]);
        }
        for (int r = k + 1; r < n; ++r) {
            const double factor = m[r * n + k] / m[k * n + k];
            m[r * n + k] = factor;  // multiplier kept in place
            for (int c = k + 1; c < n; ++c)
                m[r * n + c] -= factor * m[k * n + c];
            b[r] -= factor * b[k];
        }
    }
    for (int k = n - 1; k >= 0; --k) {
        double sum = b[k];
        for (int c = k + 1; c < n; ++c)
            sum -= m[k * n + c] * b[c];
        b[k] = sum / m[k * n + k];
        if (!std::isfinite(b[k]))
            return false;
    }
    return true;
}
