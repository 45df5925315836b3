#include "apt/MovingLevel.h"

#include <algorithm>

namespace apt {
namespace {

// Carried on beyond a frame, a falling level stops at this part of the
// frame's own: below it a line is mostly hiss.
constexpr double kLeastCarriedGain = 0.1;

LineCalibration AtLevel(double offset, double gain)
{
    LineCalibration line;
    line.kind = LineCalibration::AtLevel;
    line.offset = offset;
    line.gain = gain;
    return line;
}

LineCalibration FrameAlone(int frame)
{
    LineCalibration line;
    line.kind = LineCalibration::FrameAlone;
    line.frame = frame;
    return line;
}

// How many lines from a frame's centre, forwards (direction 1) or backwards
// (-1), its level reaches gain or stops moving; -1 where it does neither
// within a frame.
int LinesToReach(const FrameLevel& level, double gain, int direction)
{
    const double atCentre = level.GainAt(kFrameCentre) - gain;
    for (int lines = 1; lines < kFrameLines; ++lines) {
        const double line = kFrameCentre + direction * lines;
        if (level.Moved(line) == level.Moved(line - direction))
            return lines - 1;
        if ((level.GainAt(line) - gain) * atCentre <= 0)
            return lines;
    }
    return -1;
}

// The level of a line beyond the end frame's centre, the frame's move carried on.
LineCalibration CarriedOn(const FrameLevel& level, double lineOfFrame)
{
    return AtLevel(level.offset, std::max(level.GainAt(lineOfFrame), kLeastCarriedGain * level.gain));
}

}  // namespace

LineCalibration CalibrationOfLine(int line, int framePhase, const std::vector<FrameLevel>& levels,
                                  const std::vector<bool>& measured)
{
    const int frames = int(levels.size());
    if (frames == 0)
        return {};
    const double fromFirstCentre = line - framePhase - kFrameCentre;
    // Carried on beyond the end frames only as a pass's level moves there:
    // climbing towards the first frame, sinking after the last. Hiss that
    // fades at AOS reads as a level sinking instead.
    if (fromFirstCentre < 0) {
        if (measured[0] && levels[0].slope > 0)
            return CarriedOn(levels[0], line - framePhase);
        return {};
    }
    const int a = int(fromFirstCentre / kFrameLines);
    if (a >= frames - 1) {
        const int last = frames - 1;
        if (measured[last] && levels[last].slope < 0)
            return CarriedOn(levels[last], line - framePhase - kFrameLines * last);
        return {};
    }
    const int b = a + 1;
    const FrameLevel& from = levels[a];
    const FrameLevel& to = levels[b];
    if (!measured[a] || !measured[b] || (from.slope == 0 && to.slope == 0))
        return {};
    // Lines from frame a's centre.
    const double u = fromFirstCentre - kFrameLines * a;
    auto offsetBetween = [&](double part) { return from.offset + (to.offset - from.offset) * part; };
    if (from.slope != 0 && to.slope != 0)
        return AtLevel(offsetBetween(u / kFrameLines), from.gain + (to.gain - from.gain) * u / kFrameLines);
    if (from.slope != 0) {
        const int stops = LinesToReach(from, to.gain, 1);
        if (stops < 0)
            return {};
        if (u > stops)
            return FrameAlone(b);
        return AtLevel(offsetBetween(stops > 0 ? u / stops : 1), from.GainAt(kFrameCentre + u));
    }
    const int back = LinesToReach(to, from.gain, -1);
    if (back < 0)
        return {};
    const double starts = kFrameLines - back;
    if (u < starts)
        return FrameAlone(a);
    return AtLevel(offsetBetween(back > 0 ? (u - starts) / back : 0), to.GainAt(kFrameCentre - (kFrameLines - u)));
}

}  // namespace apt
