#include "apt/SpaceLevel.h"

#include "apt/WedgeReading.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace apt {
namespace {

// The 40 words of each space view clear of its edges.
constexpr int kSpaceAFirstWord = 42, kSpaceBFirstWord = 1082, kSpaceWords = 40;
// A line's views are read over this many lines about it: as many as a
// climb's knee can be placed within, enough to smooth hiss at 0 dB.
constexpr std::ptrdiff_t kSpaceRunLines = 24;
// Views whose span at the frame's centre is less than this part of the
// grey scale's there (a night pass, both channels infrared) tell no level.
constexpr double kLeastSpaceSpanPart = 0.5;
// Hiss at 0 dB bends the two views towards each other about their middle,
// and moves that middle by a few per cent; the level moves it as much as
// itself. A middle that moves by more than this part is the level's: over
// the outermost lines beyond an edge frame, or at a line beyond it or of a
// frame that the hiss reaches.
constexpr double kHissMovesMiddle = 0.1;
constexpr std::ptrdiff_t kOuterLines = 32, kLeastOuterLines = 16;
// Below this part of the full level the dark view lies within its hiss of
// black, where the image build repairs its words from their neighbours:
// its median reads high, and the views read the line too warm.
constexpr double kLeastSpaceGainPart = 0.5;
// A frame at one level within this part of the highest gain of such frames
// is at the pass's full level: the views and the wedges tell a level to
// about a per cent.
constexpr double kFullLevelPart = 0.97;
// A level read from the views replaces the one a frame's wedges give its
// line where the two differ by more than this many standard errors; by
// more than the second in a frame whose wedges read the full level.
constexpr double kStandsOutOfViews = 2, kStandsOutOfFullViews = 3;
// A standard normal sample's median has this many times its mean's error.
constexpr double kMedianErrorPart = 1.2533;

// The median of a view's words: the image build repairs a word beyond the
// grey scale from its neighbours, and under hiss a view near black or white
// has many such words, which would bend its mean.
double ViewMedian(const double* line, int first)
{
    double words[kSpaceWords];
    std::copy(line + first, line + first + kSpaceWords, words);
    return Median(words, words + kSpaceWords);
}

std::pair<double, double> MedianAndError(std::vector<double>& values)
{
    const double n = double(values.size());
    if (n < 2)
        return {std::nan(""), 0};
    double mean = 0, squares = 0;
    for (const double v : values)
        mean += v / n;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    const double error = kMedianErrorPart * std::sqrt(squares / (n - 1) / n);
    return {Median(values.data(), values.data() + values.size()), error};
}

// A view's value at a line moved from its value at the centre only as far
// as that move stands out of their noise.
double Shrunk(double atLine, double atCentre, double lineError, double centreError)
{
    const double move = atLine - atCentre;
    const double variance = lineError * lineError + centreError * centreError;
    if (!(variance > 0))
        return atLine;
    const double z2 = move * move / variance;
    return atCentre + move * z2 / (1 + z2);
}

// A line's views, each moved from the centre's only as far as that move
// stands out of their noise.
SpacePair ShrunkTowards(SpacePair atLine, const SpacePair& centre)
{
    atLine.a = Shrunk(atLine.a, centre.a, atLine.aError, centre.aError);
    atLine.b = Shrunk(atLine.b, centre.b, atLine.bError, centre.bError);
    return atLine;
}

}  // namespace

SpaceViews SpaceViewsOf(const std::vector<const double*>& lines)
{
    SpaceViews views;
    for (const double* line : lines) {
        views.a.push_back(line ? ViewMedian(line, kSpaceAFirstWord) : std::nan(""));
        views.b.push_back(line ? ViewMedian(line, kSpaceBFirstWord) : std::nan(""));
    }
    return views;
}

SpacePair SpaceOver(const SpaceViews& views, std::ptrdiff_t first, std::ptrdiff_t last)
{
    std::vector<double> a, b;
    const auto lines = std::ptrdiff_t(std::min(views.a.size(), views.b.size()));
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(first, 0); i < std::min(last, lines); ++i)
        if (!std::isnan(views.a[std::size_t(i)])) {
            a.push_back(views.a[std::size_t(i)]);
            b.push_back(views.b[std::size_t(i)]);
        }
    SpacePair pair;
    std::tie(pair.a, pair.aError) = MedianAndError(a);
    std::tie(pair.b, pair.bError) = MedianAndError(b);
    return pair;
}

SpacePair SpaceAtCentre(const SpaceViews& views, const FrameLevel& level, const FrameWedges& reference, int frameStart)
{
    // A frame at one level is read over all its lines; a moving one about
    // its centre, where its level is the one its cubic holds.
    const std::ptrdiff_t start = frameStart, centre = start + kFrameLines / 2;
    const SpacePair atCentre = level.AtOneLevel()
                                   ? SpaceOver(views, start, start + kFrameLines)
                                   : SpaceOver(views, centre - kSpaceRunLines / 2, centre + kSpaceRunLines / 2);
    const double frameSpan = level.gain * std::fabs(reference[7] - reference[8]);
    return atCentre.Span() > kLeastSpaceSpanPart * frameSpan ? atCentre : SpacePair{};
}

SpaceBeyondEdge SpaceBeyond(const SpaceViews& views, const FrameLevel& level, const FrameWedges& reference,
                            int frameStart, bool before)
{
    SpaceBeyondEdge edge;
    edge.centre = SpaceAtCentre(views, level, reference, frameStart);
    if (!edge.centre.Known())
        return edge;
    const std::ptrdiff_t start = frameStart;
    const auto lines = std::ptrdiff_t(views.a.size());
    const std::ptrdiff_t first = before ? 0 : std::max(start + kFrameLines, lines - kOuterLines);
    const std::ptrdiff_t last = before ? std::min(start, kOuterLines) : lines;
    const SpacePair outer = SpaceOver(views, first, last);
    const double middleMoves = 1 - (outer.Middle() - level.offset) / (edge.centre.Middle() - level.offset);
    edge.moves = last - first >= kLeastOuterLines && middleMoves > kHissMovesMiddle;
    return edge;
}

namespace {

// A line's level as its views read it against those of frame q's centre,
// with the standard error of its gain; none (known false) where they tell
// no level, or one below half the full level.
struct SpaceReading {
    LineCalibration how;
    double gainError = 0;
    bool known = false;
};

SpaceReading ReadSpaceLevel(const SpacePair& asRead, int q, const FrameLevel& level, const SpacePair& centre)
{
    const SpacePair atLine = ShrunkTowards(asRead, centre);
    SpaceReading reading;
    if (!(atLine.Span() > 0))
        return reading;
    LineCalibration& bySpace = reading.how;
    bySpace.a = q;
    bySpace.atLevel = true;
    const double full = std::max(level.GainAt(0), level.GainAt(kFrameLines - 1));
    bySpace.gain = std::min(level.gain * atLine.Span() / centre.Span(), full);
    if (bySpace.gain < kLeastSpaceGainPart * full)
        return reading;
    // The offset that reads the line's space A as the centre's.
    bySpace.offset = atLine.a - (centre.a - level.offset) * bySpace.gain / level.gain;
    reading.gainError = bySpace.gain * std::hypot(std::hypot(asRead.aError, asRead.bError) / asRead.Span(),
                                                  std::hypot(centre.aError, centre.bError) / centre.Span());
    reading.known = true;
    return reading;
}

// A line's level as the middle of its views reads it against that of frame
// q's centre, at that frame's offset, never past its full level; none (known
// false) where the middle moves by more than hiss moves it, which is the
// level's move. Hiss lifts the dark view and lowers the bright one, and
// bends the scene's mid-greys far less: the level lies between what the two
// give, and the middle, which hiss barely moves, reads it. Where the dark
// view reads a lower level than the bright one, no hiss bends them, and the
// bright view, the farther from the offset, reads it with the less noise.
SpaceReading ReadMiddleLevel(const SpacePair& asRead, int q, const FrameLevel& level, const SpacePair& centre)
{
    const SpacePair atLine = ShrunkTowards(asRead, centre);
    const double lineMiddle = atLine.Middle() - level.offset, centreMiddle = centre.Middle() - level.offset;
    SpaceReading reading;
    if (!(lineMiddle > 0 && centreMiddle > 0))
        return reading;
    const double full = std::max(level.GainAt(0), level.GainAt(kFrameLines - 1));
    const double byMiddle = level.gain * lineMiddle / centreMiddle;
    if (byMiddle < (1 - kHissMovesMiddle) * full)
        return reading;
    const double byA = level.gain * (atLine.a - level.offset) / (centre.a - level.offset);
    const double byB = level.gain * (atLine.b - level.offset) / (centre.b - level.offset);
    reading.how.a = q;
    reading.how.atLevel = true;
    reading.how.offset = level.offset;
    reading.how.gain = std::min(byA >= byB ? byMiddle : byB, full);
    reading.gainError = reading.how.gain * std::hypot(std::hypot(atLine.aError, atLine.bError) / 2 / lineMiddle,
                                                      std::hypot(centre.aError, centre.bError) / 2 / centreMiddle);
    reading.known = true;
    return reading;
}

// A line's level as its views, over the lines about it, read it against
// those of frame q's centre: from their middle where that holds within what
// hiss moves it, elsewhere from both views.
SpaceReading ReadViewsLevel(const SpaceViews& views, int line, int q, const FrameLevel& level, const SpacePair& centre)
{
    const SpacePair asRead = SpaceOver(views, line - kSpaceRunLines / 2, line + kSpaceRunLines / 2);
    const SpaceReading byMiddle = ReadMiddleLevel(asRead, q, level, centre);
    return byMiddle.known ? byMiddle : ReadSpaceLevel(asRead, q, level, centre);
}

}  // namespace

LineCalibration AtSpaceLevel(const SpaceViews& views, int line, int q, const FrameLevel& level,
                             const SpacePair& centre, const LineCalibration& how)
{
    const SpaceReading reading = ReadViewsLevel(views, line, q, level, centre);
    return reading.known ? reading.how : how;
}

FullLevelFrames FramesAtFullLevel(const std::vector<FrameLevel>& levels, const std::vector<bool>& measured)
{
    auto atOneLevel = [&](std::size_t q) { return q < measured.size() && measured[q] && levels[q].AtOneLevel(); };
    double highest = 0;
    for (std::size_t q = 0; q < levels.size(); ++q)
        if (atOneLevel(q))
            highest = std::max(highest, levels[q].gain);
    std::vector<int> atFull;
    for (std::size_t q = 0; q < levels.size(); ++q)
        if (atOneLevel(q) && levels[q].gain >= kFullLevelPart * highest)
            atFull.push_back(int(q));
    FullLevelFrames full;
    if (atFull.empty())
        return full;
    full.first = atFull.front();
    full.last = atFull.back();
    if (atFull.size() > 1) {
        full.afterFirst = atFull[1];
        full.beforeLast = atFull[atFull.size() - 2];
    }
    return full;
}

int FullLevelFrames::ViewsFrameFor(int own, int frames) const
{
    if (first < 0)
        return -1;
    if (own < first)
        return first;
    if (own > last)
        return last;
    if (own == 0 && own == first)
        return afterFirst;
    if (own == frames - 1 && own == last)
        return beforeLast;
    return -1;
}

namespace {

// A line of a frame read at its views' level against the frame at full
// level's, where that differs from the frame's own gain by more than
// errors standard errors of the views (and, with lowerOnly, lies below it).
LineCalibration AtViewsLevelWhereItStandsOut(const SpaceViews& views, int line, int full, const FrameLevel& fullLevel,
                                             const SpacePair& fullViews, double ownGain, const LineCalibration& how,
                                             double errors, bool lowerOnly)
{
    const SpaceReading reading = ReadViewsLevel(views, line, full, fullLevel, fullViews);
    if (!reading.known || std::fabs(reading.how.gain - ownGain) <= errors * reading.gainError)
        return how;
    if (lowerOnly && reading.how.gain > ownGain)
        return how;
    return reading.how;
}

}  // namespace

LineCalibration AtSpaceLevelWithinFrame(const SpaceViews& views, int line, int full, const FrameLevel& fullLevel,
                                        const SpacePair& fullViews, double ownGain, const LineCalibration& how)
{
    return AtViewsLevelWhereItStandsOut(views, line, full, fullLevel, fullViews, ownGain, how, kStandsOutOfViews,
                                        false);
}

LineCalibration AtSpaceLevelWithinFullFrame(const SpaceViews& views, int line, int full, const FrameLevel& fullLevel,
                                            const SpacePair& fullViews, double ownGain, const LineCalibration& how)
{
    return AtViewsLevelWhereItStandsOut(views, line, full, fullLevel, fullViews, ownGain, how,
                                        kStandsOutOfFullViews, true);
}

}  // namespace apt
