#include "apt/MovingLevel.h"

#include <algorithm>
#include <cmath>

namespace apt {
namespace {

// A line whose level sinks below this part of the full level is mostly
// hiss: it is read at this part, its noise not raised further.
constexpr double kLeastReadGain = 0.1;

LineCalibration Alone(int frame)
{
    LineCalibration line;
    line.a = frame;
    return line;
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

}  // namespace

LineCalibration CalibrationOfLine(int line, int framePhase, const std::vector<FrameLevel>& levels,
                                  const std::vector<bool>& measured)
{
    const int frames = int(levels.size());
    const LineCalibration blend = Blend(line, framePhase, frames);
    const double fromPhase = line - framePhase;
    const int own = std::clamp(int(std::floor(fromPhase / kFrameLines)), 0, frames - 1);
    // The line within its own frame (before the first frame or after the last, beyond it).
    const double lineOfFrame = fromPhase - kFrameLines * own;
    auto atOneLevel = [&](int q) { return measured[q] && levels[q].AtOneLevel(); };
    if (!measured[own])
        return blend;
    const FrameLevel& level = levels[own];
    if (level.AtOneLevel()) {
        // A frame at one level holds its own lines at it: a moving
        // neighbour's cubic does not bend them.
        const bool besideMove = blend.b >= 0 && measured[blend.b] && !atOneLevel(blend.b);
        return besideMove ? Alone(own) : blend;
    }
    // The nearest frame at one level from own on the side direction, -1 with none.
    auto nearestAtOneLevel = [&](int direction) {
        for (int q = own + direction; q >= 0 && q < frames; q += direction)
            if (atOneLevel(q))
                return q;
        return -1;
    };
    // A frame in which the signal begins or ends: its lines are read at the
    // level of the nearest frame at one level.
    if (level.signalEdge) {
        const int before = nearestAtOneLevel(-1), after = nearestAtOneLevel(1);
        if (before < 0 && after < 0)
            return blend;
        return Alone(after < 0 || (before >= 0 && own - before <= after - own) ? before : after);
    }
    // A climb moves towards the full level of a frame after it, a sink away
    // from one before it. A move away from every such frame (hiss fading at
    // AOS or rising at LOS) is no level of the signal: its lines are read at
    // the full level.
    const int towards = level.slope > 0 ? 1 : -1;
    const int full = nearestAtOneLevel(towards);
    if (full < 0) {
        const int other = nearestAtOneLevel(-towards);
        if (other >= 0)
            return Alone(other);
        // No frame at one level at all: each line at its own frame's level.
        LineCalibration how = blend;
        how.atLevel = true;
        how.offset = level.offset;
        how.gain = std::max(level.GainAt(lineOfFrame), kLeastReadGain * level.gain);
        return how;
    }
    const double fullGain = levels[full].gain;
    const double gain = level.GainAt(lineOfFrame);
    const bool holds = level.Moved(lineOfFrame) == level.Moved(level.knee);
    LineCalibration how = Alone(full);
    if (holds || gain >= fullGain)
        return how;
    how.atLevel = true;
    how.offset = level.offset;
    how.gain = std::max(gain, kLeastReadGain * fullGain);
    return how;
}

}  // namespace apt
