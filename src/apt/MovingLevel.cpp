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
    auto atOneLevel = [&](int q) { return measured[q] && levels[q].slope == 0; };
    if (!measured[own])
        return blend;
    const FrameLevel& level = levels[own];
    if (level.slope == 0) {
        // A frame at one level holds its own lines at it: a moving
        // neighbour's cubic does not bend them.
        const bool besideMove = blend.b >= 0 && measured[blend.b] && !atOneLevel(blend.b);
        return besideMove ? Alone(own) : blend;
    }
    // A climb moves towards the full level of a frame at one level after
    // it, a sink away from one before it. A move away from every such frame
    // (hiss fading at AOS or rising at LOS) is no level of the signal.
    const int towards = level.slope > 0 ? 1 : -1;
    int full = own + towards;
    while (full >= 0 && full < frames && !atOneLevel(full))
        full += towards;
    if (full < 0 || full >= frames)
        return blend;
    // The line on its own frame's cubic, which holds the frame's grey scale
    // as its wedges read it: at its own level while the move goes on, never
    // past the full level. A move that holds beside the frame at one level
    // has reached its full level, which that frame tells better than the
    // few wedges of the hold; a hold further off is a pause in a longer move
    // (a level that rides over the whole pass), at its own level.
    const double lineOfFrame = fromPhase - kFrameLines * own;
    const double fullGain = levels[full].gain;
    const bool holdsAtFull = full == own + towards && level.Moved(lineOfFrame) == level.Moved(level.knee);
    LineCalibration how = Alone(own);
    how.atLevel = true;
    how.offset = level.offset;
    how.gain = holdsAtFull ? fullGain : Clamp(level.GainAt(lineOfFrame), kLeastReadGain * fullGain, fullGain);
    return how;
}

}  // namespace apt
