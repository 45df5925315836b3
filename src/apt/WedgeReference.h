#pragma once
// The reference the frames of a pass are held to, and each frame's level
// against it.
#include "apt/FrameLevel.h"
#include "apt/SyncLevel.h"
#include "apt/TelemetryFrame.h"

#include <cstddef>
#include <vector>

namespace apt {

// The frames held to a reference, and which of them are telemetry.
struct SettledFrames {
    std::vector<bool> greyScale;  // the whole frames that read as a grey scale
    std::vector<bool> telemetry;
    bool hasReference = false;
    FrameWedges reference{};
    // The level each frame is held at (the reference's for a frame that is
    // no grey scale); empty without a reference.
    std::vector<FrameLevel> levels;
};

// How far a frame's wedge may stray from the reference at the frame's level
// (at gain 1) and still agree with it, on the reference's own scale.
double ToleranceAtReference(const FrameWedges& reference);

// Holds the frames to a reference and returns which frames are telemetry:
// the whole frames that read as a grey scale, and those that agree with the
// reference in most wedges. The reference is the vote of the frames that
// read as a grey scale: no frame damaged by a drop-out sets or bends the
// others, and frames of noise at the pass's ends have no say. With too few
// of them for a vote and a fallback frame given, it is the one of them that
// shows the most of its grey scale. A frame that reads as a grey scale is
// held to the reference at its own level (a level that rides or pumps over
// the pass scales it; one that moves across the frame, as at AOS and LOS,
// moves with it), one that only agrees with it at the reference's
// level (its damage would bend a fit of its level), and the part frame at
// the end at the level of the last frame that reads as a grey scale. A
// whole frame that is no telemetry stays as read, so that whoever reads the
// frames again (the calibration reads the flattened image) still sees that
// it is none. Without a reference every frame stays as read. The flattening
// does this to the image, and the calibration to the unflattened lines (the
// recorder judges a pass before its image is built). Where no frame reads at
// one level against the vote (a short pass whose level climbs and sinks over
// most of it bends the vote itself), the frames whose lines' sync shows the
// receiver's level holding (sync.holds, where given) vote it again; a frame
// whose sync shows its level moving (sync.moves) is never taken as
// one at one level, and one frame alone at one level among moving ones,
// its sync holding, is the reference. A short move over a frame whose sync
// holds, stepping away from the level of the frame beside it, is the noise
// of the few wedges it spans, and the frame is at one level. A move too
// small for a frame's own wedges to tell from one level is a move where it
// carries on the move of the frame beside it, and one they show but cannot
// tell from one level is a move where the frame's sync (sync.trends) moves
// the same way by about as much.
SettledFrames SettleOnReference(std::vector<FrameWedges>& frames, const std::vector<double>& lineNoise,
                                std::size_t wholeFrames, int fallback, const FramesSync& sync = {});

}  // namespace apt
