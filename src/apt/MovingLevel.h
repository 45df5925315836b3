#pragma once
// How a line is calibrated beside a frame whose level moves across it.
#include "apt/FrameLevel.h"

#include <vector>

namespace apt {

struct LineCalibration {
    enum Kind {
        Blend,       // the frames' own cubics, moving from one centre to the next
        FrameAlone,  // the cubic of one frame alone
        AtLevel,     // the frames' cubics, each read at the line's own level
    } kind = Blend;
    int frame = -1;                // FrameAlone
    double offset = 0, gain = 1;  // AtLevel
};

// At AOS the receiver's level climbs over the first minute of a pass and at
// LOS it sinks over the last: a frame's level moves across it and then
// stops. A line between the centre of such a frame and that of a frame at
// one level follows the moving frame's level until it reaches the other's
// or stops moving, and then the other frame alone: the rows with full signal are calibrated
// by the frames that have it. Lines before the first frame's centre or after
// the last's carry that frame's move on. levels[q] is frame q's level,
// measured[q] whether it was measured (the frame reads as a grey scale);
// frame q starts at line framePhase + 128 q.
LineCalibration CalibrationOfLine(int line, int framePhase, const std::vector<FrameLevel>& levels,
                                  const std::vector<bool>& measured);

}  // namespace apt
