#pragma once
// The receiver's level over the lines beyond a pass's edge frames and over
// the frames its climb at AOS or sink at LOS reaches, as the space views
// beside its two channels read it: one dark, one bright, both flat over the
// pass.
#include "apt/FrameLevel.h"
#include "apt/MovingLevel.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace apt {

// The median of each line's words of space A and of space B as
// demodulated, NaN for a missing line: taken before calibration writes
// over channel A's.
struct SpaceViews {
    std::vector<double> a, b;
};
SpaceViews SpaceViewsOf(const std::vector<const double*>& lines);

// Space A and space B over a run of lines: the medians of its lines' and
// their standard errors.
struct SpacePair {
    double a = std::numeric_limits<double>::quiet_NaN();
    double b = std::numeric_limits<double>::quiet_NaN();
    double aError = 0, bError = 0;
    bool Known() const { return !std::isnan(a); }
    double Span() const { return b - a; }
    double Middle() const { return (a + b) / 2; }
};
SpacePair SpaceOver(const SpaceViews& views, std::ptrdiff_t first, std::ptrdiff_t last);

// The views at the centre of a frame that starts at frameStart, where its
// cubic holds: over all its lines where it is at one level. Unknown where
// they lie too close together to tell a level by (a night pass, both
// channels infrared).
SpacePair SpaceAtCentre(const SpaceViews& views, const FrameLevel& level, const FrameWedges& reference, int frameStart);

// What the space views tell of the lines beyond an edge frame: the views
// at its centre, where its cubic holds (none where they lie too close
// together to tell a level by), and whether the middle of the views moves
// beyond it by more than hiss alone moves it.
struct SpaceBeyondEdge {
    SpacePair centre;
    bool moves = false;
};
// The first frame (before true), starting at line frameStart, and the
// pass's lines before it; or the last frame and the lines after it.
SpaceBeyondEdge SpaceBeyond(const SpaceViews& views, const FrameLevel& level, const FrameWedges& reference,
                            int frameStart, bool before);

// A line beyond edge frame q read on that frame's cubic at the level its
// space views give against those of the frame's centre, never past the
// frame's full level. Where the middle of the views holds within what hiss
// moves it by, that middle gives the level, at the frame's offset: hiss
// bends the views towards it, and the scene's greys far less. Elsewhere the
// offset and gain that take its views to the centre's give it. A move of a
// view that does not stand out of the medians' noise is shrunk towards
// none. As given (how) where the line's views tell no level, or one below
// half the full level, where hiss bends the dark view's median.
LineCalibration AtSpaceLevel(const SpaceViews& views, int line, int q, const FrameLevel& level,
                             const SpacePair& centre, const LineCalibration& how);

// The frames at the pass's full level nearest its start and its end (-1
// with none): at one level, and within a few per cent of the highest such.
// The frames between them and the pass's edges are those its climb at AOS
// or its sink at LOS, and the hiss that comes with them, reach.
struct FullLevelFrames {
    int first = -1, last = -1;
    // The next frame at full level inward from each (-1 with none).
    int afterFirst = -1, beforeLast = -1;
    // The frame at full level whose views a line of frame own (of frames)
    // is read against, -1 for none: for a frame between the pass's edge and
    // the nearest frame at full level, that frame; for an edge frame at full
    // level itself, the next one inward, as a signal that begins or ends
    // within it can leave its wedges at full level.
    int ViewsFrameFor(int own, int frames) const;
    bool AtFull(int own) const { return own >= first && own <= last; }
};
FullLevelFrames FramesAtFullLevel(const std::vector<FrameLevel>& levels, const std::vector<bool>& measured);

// A line of a frame between the pass's edge and the frame at full level
// nearest it (full, at fullLevel, with fullViews at its centre), read at the
// level its space views give against that frame's, where that level stands
// out of the views' noise from the gain its own frame's wedges give it
// (ownGain); as given (how) elsewhere. Hiss bends the wedges of such a
// frame as a move of the level would, and the views far less: where the
// middle of the views holds within what hiss moves it by, the level is read
// from that middle, elsewhere from both views.
LineCalibration AtSpaceLevelWithinFrame(const SpaceViews& views, int line, int full, const FrameLevel& fullLevel,
                                        const SpacePair& fullViews, double ownGain, const LineCalibration& how);

// The same for a line of an edge frame at full level itself, read against
// the next frame at full level inward (full): only at a lower level, where
// the signal begins or ends within the frame, and only where that stands
// well out of the views' noise, as the two frames' views agree elsewhere.
LineCalibration AtSpaceLevelWithinFullFrame(const SpaceViews& views, int line, int full, const FrameLevel& fullLevel,
                                            const SpacePair& fullViews, double ownGain, const LineCalibration& how);

}  // namespace apt
