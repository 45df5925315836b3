#pragma once
// The channel a video side carries, as its frames' wedge 16 names it.
#include "apt/FrameLevel.h"

#include <vector>

namespace apt {

// Wedge 16 repeats the one of wedges 1..6 whose number is the channel's id.
// Each voting frame names the wedge nearest to its wedge 16 (at the level of
// the frame where wedge 16 is read, on the reference's scale): a pass whose
// channel changes is named after the channel most of its frames carry, and
// of two carried by as many frames, after the one that most of its lines
// carry, each line taking the channel of the wedge 16 nearest to it. The id
// (0..5), -1 where no frame names one. Frame q starts at line
// framePhase + 128 q.
int VoteChannel(const std::vector<FrameWedges>& frames, const std::vector<FrameLevel>& levels,
                const FrameWedges& reference, const std::vector<bool>& voting, int framePhase, int lines);

// The id that wedge 16 names among wedges 1..6 of the same values, -1 where
// none lies within 100 of it.
int NamedByWedge16(const FrameWedges& wedges);

}  // namespace apt
