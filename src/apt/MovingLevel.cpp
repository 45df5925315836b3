#include "apt/MovingLevel.h"

#include "apt/WedgeReference.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace apt {
namespace {

// A move's hold within this part of the full level beside it has reached
// that level; its own level strays from it by a few per cent.
constexpr double kHoldNearFull = 0.1;
// A hold over this many lines at a frame's end is a level that stopped
// moving there: half the frame.
constexpr double kLeastHoldLines = kFrameLines / 2;

LineCalibration Alone(int frame)
{
    LineCalibration line;
    line.a = frame;
    return line;
}

// Whether the edge frame's wedges fit a move beyond the edge whose knee
// lies at the nearest to the edge they can place one, and the sync's knee
// lies nearer still within the frame: too few of its wedges lie on the
// move's side of that knee for their fit to place it there, and their move
// is bent over the lines they can place.
bool WedgesKneeAtItsBound(const FrameLevel& level, const EndRamp& ramp, bool first, double frameStart)
{
    const double syncKnee = ramp.knee - frameStart;
    if (!level.MovesAtEdge(first) || syncKnee <= 0 || syncKnee >= kFrameLines - 1)
        return false;
    if (first)
        return level.knee <= kUnseenClimbLines + 1 && syncKnee < level.knee;
    return level.knee >= kFrameLines - 2 - kUnseenSinkLines && syncKnee > level.knee;
}

// Between two frames' centres a line's cubic moves from one to the next;
// before the first centre or after the last it is that frame's alone.
LineCalibration Blend(int line, int framePhase, int frames)
{
    const int d = line - framePhase;
    const int f = d / kFrameLines;
    const int o = d % kFrameLines;
    LineCalibration blend = Alone(std::min(f, frames - 1));
    if (f < frames && o < kFrameLines / 2 && f >= 1) {
        blend.b = f - 1;
        blend.weightA = (o + kFrameLines / 2) / double(kFrameLines);
    } else if (f < frames && o >= kFrameLines / 2 && f + 1 < frames) {
        blend.b = f + 1;
        blend.weightA = (kFrameLines + kFrameLines / 2 - o) / double(kFrameLines);
    }
    return blend;
}

// Two measures of one value, each weighed by its precision.
double WeighedByPrecision(double a, double aError, double b, double bError)
{
    const double weightA = 1 / (aError * aError), weightB = 1 / (bError * bError);
    return (a * weightA + b * weightB) / (weightA + weightB);
}

// The level at a line of a frame; beyond the frame's ends (lines before the
// first frame or after the last), its move carried on from the end at its
// slope: a pass's level climbs from AOS and sinks to LOS, and a hold of a
// few lines at the end of a frame is too short to tell that it stopped. A
// hold over half the frame or more at that end did stop it: the level holds on.
// Where the sync of the lines beyond tells their move too (syncBeyond), the
// slope carried on weighs both by their precision: a move fitted to a few
// wedges at the frame's end is as steep or as shallow as their noise makes
// it, and carried over a hundred lines that noise reads rows 10-30 K off.
double GainCarriedOn(const FrameLevel& level, double lineOfFrame, const EdgeTrend* syncBeyond)
{
    const double end = Clamp(lineOfFrame, 0, kFrameLines - 1);
    if (level.HoldLines(lineOfFrame >= 0) >= kLeastHoldLines)
        return level.GainAt(end);
    const double atEnd = level.GainAt(end);
    if (syncBeyond && syncBeyond->tells && level.slopeError > 0 && atEnd > 0 && lineOfFrame != end) {
        const double perLine = WeighedByPrecision(level.slope / atEnd, level.slopeError / atEnd,
                                                  syncBeyond->perLine, syncBeyond->perLineError);
        return atEnd * (1 + perLine * (lineOfFrame - end));
    }
    return atEnd + level.slope * (lineOfFrame - end);
}

// A line of a moving frame on that frame's own cubic, which holds the
// frame's grey scale as its wedges read it: at its own level, never past the
// full level.
LineCalibration OnOwnLevel(int own, const FrameLevel& level, double lineOfFrame, double fullGain,
                           const EdgeTrend* syncBeyond)
{
    LineCalibration how = Alone(own);
    how.atLevel = true;
    how.offset = level.offset;
    how.gain = Clamp(GainCarriedOn(level, lineOfFrame, syncBeyond), kLeastReadGain * fullGain, fullGain);
    return how;
}

// The highest level any frame of the pass was measured at over its lines:
// a moving frame's at the end its move reaches, where the level rides
// higher than at any frame's centre (the top of a short pass's climb).
double HighestLevel(const std::vector<FrameLevel>& levels, const std::vector<bool>& measured)
{
    double highest = 0;
    for (std::size_t q = 0; q < levels.size(); ++q)
        if (measured[q])
            highest = std::max({highest, levels[q].GainAt(0), levels[q].GainAt(kFrameLines - 1)});
    return highest;
}

// A line lineOfFrame lines into the moving frame own (before or after it
// for lines that carry its move on, whose sync may tell that move too).
LineCalibration OnMovingFrame(int own, double lineOfFrame, const std::vector<FrameLevel>& levels,
                              const std::vector<bool>& measured, const LineCalibration& blend,
                              const EdgeTrend* syncBeyond = nullptr)
{
    const int frames = int(levels.size());
    auto atOneLevel = [&](int q) { return measured[q] && levels[q].slope == 0; };
    const FrameLevel& level = levels[own];
    // A climb moves towards the full level of a frame at one level after
    // it, a sink away from one before it. A move away from every such frame
    // (hiss fading at AOS or rising at LOS) is no level of the signal; where
    // no frame of the pass holds one level, the level rides over the whole
    // pass and each line is read at its own frame's.
    const int towards = level.slope > 0 ? 1 : -1;
    int full = own + towards;
    while (full >= 0 && full < frames && !atOneLevel(full))
        full += towards;
    if (full < 0 || full >= frames) {
        int atOne = 0;
        for (int q = 0; q < frames; ++q)
            atOne += atOneLevel(q);
        return atOne > 0 ? blend : OnOwnLevel(own, level, lineOfFrame, HighestLevel(levels, measured), syncBeyond);
    }
    // A move that holds beside the frame at one level (a climb's hold after
    // its knee, a sink's before it) has reached its full level, which that
    // frame tells better than the few wedges of the hold. A hold further
    // off, on the far side of the move or well short of the full level is a
    // pause in a longer move (a level that rides over the whole pass), at
    // its own level.
    const double fullGain = levels[full].gain;
    LineCalibration how = OnOwnLevel(own, level, lineOfFrame, fullGain, syncBeyond);
    const bool holdsBesideFull = full == own + towards && level.climb == (towards > 0) &&
                                 std::fabs(level.GainAt(level.knee) - fullGain) <= kHoldNearFull * fullGain;
    if (holdsBesideFull && level.Moved(lineOfFrame) == level.Moved(level.knee))
        how.gain = fullGain;
    return how;
}

// The first and the last frame measured; -1 for both where none is.
std::pair<int, int> MeasuredEnds(const std::vector<bool>& measured)
{
    const auto first = std::find(measured.begin(), measured.end(), true);
    if (first == measured.end())
        return {-1, -1};
    return {int(first - measured.begin()), int(measured.rend() - std::find(measured.rbegin(), measured.rend(), true)) - 1};
}

// The frame measured nearest to an unmeasured frame at the pass's start
// (every frame before it unmeasured too) or end, -1 for any other.
int MeasuredBesidePassEnd(int own, const std::vector<bool>& measured)
{
    const auto [firstMeasured, lastMeasured] = MeasuredEnds(measured);
    if (firstMeasured < 0)
        return -1;
    if (own < firstMeasured)
        return firstMeasured;
    return own > lastMeasured ? lastMeasured : -1;
}

// The frame at one level whose full level frame own's sync climbs to (or
// sinks from), -1 where there is none.
int FullLevelOfSyncRamp(int own, const std::vector<FrameLevel>& levels, const std::vector<bool>& measured,
                        const SyncRamps& ramps)
{
    if (std::size_t(own) >= ramps.withinFrames.size() || !ramps.withinFrames[std::size_t(own)].moves ||
        levels[std::size_t(own)].signalEdge)
        return -1;
    const int full = ramps.withinFrames[std::size_t(own)].climb ? own + 1 : own - 1;
    const bool atOneLevel = full >= 0 && full < int(levels.size()) && measured[std::size_t(full)] &&
                            levels[std::size_t(full)].AtOneLevel();
    return atOneLevel ? full : -1;
}

}  // namespace

void MoveEndsThroughShortHolds(std::vector<FrameLevel>& levels, const std::vector<FrameWedges>& frames,
                               const FrameWedges& reference, const std::vector<bool>& measured,
                               const std::vector<double>& lineNoise)
{
    const auto [first, last] = MeasuredEnds(measured);
    if (first < 0)
        return;
    const double tolerance = ToleranceAtReference(reference);
    for (const auto& [q, atPassStart] : {std::pair{first, true}, std::pair{last, false}}) {
        const auto f = std::size_t(q);
        levels[f] = MoveThroughShortHold(frames[f], reference, levels[f], lineNoise[f], tolerance, atPassStart);
    }
}

void HoldEndsBesideUnseenMoves(std::vector<FrameLevel>& levels, const std::vector<FrameWedges>& frames,
                               const FrameWedges& reference, const std::vector<bool>& measured,
                               const std::vector<double>& lineNoise, const SyncRamps& ramps, int framePhase)
{
    if (levels.empty() || levels.size() != ramps.withinFrames.size())
        return;
    const double tolerance = ToleranceAtReference(reference);
    for (const bool atPassStart : {true, false}) {
        const std::size_t q = atPassStart ? 0 : levels.size() - 1;
        const EndRamp& beyond = atPassStart ? ramps.before : ramps.after;
        const EndRamp& within = ramps.withinFrames[q];
        const double knee = beyond.knee - framePhase - kFrameLines * double(q);
        if (measured[q] && beyond.moves && within.moves && within.climb == atPassStart &&
            KneeUnseen(within.knee, atPassStart))
            levels[q] = HeldBesideUnseenMove(frames[q], reference, levels[q], lineNoise[q], tolerance, atPassStart,
                                             knee);
    }
}

LineCalibration CalibrationOfLine(int line, int framePhase, const std::vector<FrameLevel>& levels,
                                  const std::vector<bool>& measured, const SyncRamps& ramps)
{
    const int frames = int(levels.size());
    const LineCalibration blend = Blend(line, framePhase, frames);
    const double fromPhase = line - framePhase;
    const int own = std::clamp(int(std::floor(fromPhase / kFrameLines)), 0, frames - 1);
    auto atOneLevel = [&](int q) { return measured[q] && levels[q].slope == 0; };
    if (!measured[own]) {
        // A frame at the pass's start or end whose signal is too weak to
        // read as a grey scale carries on the move of the frame measured
        // beside it, as the lines before the first frame or after the last do.
        const int beside = MeasuredBesidePassEnd(own, measured);
        if (beside >= 0 && levels[beside].slope != 0)
            return OnMovingFrame(beside, fromPhase - kFrameLines * beside, levels, measured, blend);
        return blend;
    }
    const FrameLevel& level = levels[own];
    const bool beforeFirst = fromPhase < 0, afterLast = fromPhase >= kFrameLines * frames;
    // The lines before the first frame, and those of it short of a knee the
    // sync shows within it; mirrored, the last frame's.
    const bool onRampBefore = beforeFirst || (own == 0 && ramps.before.moves && line < ramps.before.knee);
    const bool onRampAfter = afterLast || (own == frames - 1 && ramps.after.moves && line > ramps.after.knee);
    const EndRamp* ramp = onRampBefore ? &ramps.before : onRampAfter ? &ramps.after : nullptr;
    if (ramp && ramp->moves &&
        (level.AtOneLevel() || WedgesKneeAtItsBound(level, *ramp, onRampBefore, framePhase + kFrameLines * own))) {
        // The level climbs to the first frame (sinks from the last) over
        // lines whose wedges no frame reads, or over too few of the frame's
        // own for its wedges to show it: their sync tells it.
        LineCalibration how = Alone(own);
        how.atLevel = true;
        how.offset = level.offset;
        const double held = level.GainAt(level.knee);
        how.gain = Clamp(held * ramp->At(line), kLeastReadGain * held, held);
        return how;
    }
    // A frame whose sync climbs to the full level of the frame beside it
    // (sinks from it) reads the lines its sync holds at that frame's. Where
    // its wedges do not read that move, hiss fading over the frame bent
    // them: its own level holds at its centre, and its lines move from it
    // to that frame's over those up to the knee.
    const double lineOfFrame = fromPhase - kFrameLines * own;
    const int full = FullLevelOfSyncRamp(own, levels, measured, ramps);
    if (full >= 0 && lineOfFrame >= 0 && lineOfFrame < kFrameLines) {
        const EndRamp& syncRamp = ramps.withinFrames[std::size_t(own)];
        if (syncRamp.climb ? lineOfFrame >= syncRamp.knee : lineOfFrame <= syncRamp.knee)
            return Alone(full);
        const bool wedgesReadIt = level.slope != 0 && (level.slope > 0) == syncRamp.climb;
        if (!wedgesReadIt && (syncRamp.climb ? lineOfFrame > kFrameCentre : lineOfFrame < kFrameCentre)) {
            LineCalibration towards = Alone(own);
            towards.b = full;
            towards.weightA = (syncRamp.knee - lineOfFrame) / (syncRamp.knee - kFrameCentre);
            return towards;
        }
    }
    if (level.slope == 0) {
        // A frame at one level holds its own lines at it: the cubic of a
        // neighbour that moves, or whose sync moves to this frame's level,
        // does not bend them.
        const bool besideMove = blend.b >= 0 && measured[blend.b] &&
                                (!atOneLevel(blend.b) || FullLevelOfSyncRamp(blend.b, levels, measured, ramps) == own);
        return besideMove ? Alone(own) : blend;
    }
    // Lines before a first frame that climbs from its first line, or after
    // a last one that sinks to its last, carry its move on.
    const EdgeTrend* syncBeyond = beforeFirst ? &ramps.toFirst : afterLast ? &ramps.fromLast : nullptr;
    return OnMovingFrame(own, lineOfFrame, levels, measured, blend,
                         level.MovesAtEdge(beforeFirst) ? syncBeyond : nullptr);
}

}  // namespace apt
