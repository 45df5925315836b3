#include "apt/MovingLevel.h"

#include <algorithm>
#include <cmath>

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
    if (fromFirstCentre < 0) {
        if (measured[0] && levels[0].slope != 0)
            return CarriedOn(levels[0], line - framePhase);
        return {};
    }
    const int a = int(fromFirstCentre / kFrameLines);
    if (a >= frames - 1) {
        const int last = frames - 1;
        if (measured[last] && levels[last].slope != 0)
            return CarriedOn(levels[last], line - framePhase - kFrameLines * last);
        return {};
    }
    const int b = a + 1;
    const FrameLevel& from = levels[a];
    const FrameLevel& to = levels[b];
    if (!measured[a] || !measured[b] || (from.slope == 0 && to.slope == 0))
        return {};
    // Lines from frame a's centre, and where the level stops moving or starts.
    const double u = fromFirstCentre - kFrameLines * a;
    auto offsetBetween = [&](double part) { return from.offset + (to.offset - from.offset) * part; };
    if (from.slope != 0 && to.slope != 0)
        return AtLevel(offsetBetween(u / kFrameLines), from.gain + (to.gain - from.gain) * u / kFrameLines);
    if (from.slope != 0) {
        const double stops = (to.gain - from.gain) / from.slope;
        if (!(stops > 0 && stops < kFrameLines))
            return {};
        return u <= stops ? AtLevel(offsetBetween(u / stops), from.gain + from.slope * u) : FrameAlone(b);
    }
    const double starts = kFrameLines + (from.gain - to.gain) / to.slope;
    if (!(starts > 0 && starts < kFrameLines))
        return {};
    return u < starts ? FrameAlone(a)
                      : AtLevel(offsetBetween((u - starts) / (kFrameLines - starts)),
                                to.gain + to.slope * (u - kFrameLines));
}

}  // namespace apt
