#pragma once
// How each line is calibrated on its frames' cubics, beside frames whose
// level moves across them.
#include "apt/FrameLevel.h"
#include "apt/SyncLevel.h"

#include <vector>

namespace apt {

// A line whose level sinks below this part of the full level is mostly
// hiss: it is read at this part, its noise not raised further.
constexpr double kLeastReadGain = 0.1;

// The cubics that read a line: frame a's, blended with frame b's (weightA
// a's part) where b >= 0. A line at a level of its own (atLevel) is read on
// each cubic as it would read at that frame's level.
struct LineCalibration {
    int a = -1, b = -1;
    double weightA = 1;
    bool atLevel = false;
    double offset = 0, gain = 1;
};

// What the sync tells of the lines before the first frame and after the
// last, and of each frame's lines where it climbs to the full level of the
// frame beside it or sinks from it.
struct SyncRamps {
    EndRamp before, after;
    // How the level moves over the lines before the first frame up to its
    // start, and over those after the last from its end.
    EdgeTrend toFirst, fromLast;
    std::vector<EndRamp> withinFrames;
};

// Carries the moves of a pass's first and last frames measured towards the
// pass's ends through a short hold there (MoveThroughShortHold): refitted
// on those frames' wedges as read against the reference, lineNoise each
// frame's.
void MoveEndsThroughShortHolds(std::vector<FrameLevel>& levels, const std::vector<FrameWedges>& frames,
                               const FrameWedges& reference, const std::vector<bool>& measured,
                               const std::vector<double>& lineNoise);

// Holds the pass's first frame at one level where its sync climbs to a
// knee within the lines its wedges cannot show that over, or the last where
// its sync sinks from one within them (HeldBesideUnseenMove): the sync of
// the lines beyond it (ramps.before or ramps.after) and the frame's own
// (ramps.withinFrames) must both place the knee there. framePhase is the
// first frame's first line.
void HoldEndsBesideUnseenMoves(std::vector<FrameLevel>& levels, const std::vector<FrameWedges>& frames,
                               const FrameWedges& reference, const std::vector<bool>& measured,
                               const std::vector<double>& lineNoise, const SyncRamps& ramps, int framePhase);

// At AOS the receiver's level climbs over the first minute of a pass and at
// LOS it sinks over the last; a fade in between sinks and climbs back. A
// frame whose level moves across it lends its level to no other frame's
// lines: a line of a frame at one level is read at that level, beside a
// moving frame on its own frame's cubic alone. A line of a moving frame is
// read on that frame's cubic at its own level while the move goes on, never
// past the full level of the nearest frame at one level towards which it
// climbs (or from which it sinks), and at that full level where the move
// holds beside that frame, near it. Lines before the first frame or after
// the last carry its move on (at a slope weighed with the one their sync
// tells, where it tells one), and so do the lines of frames at the pass's
// ends too weak to read as a grey scale. A move away from every frame at
// one level (hiss fading at AOS or rising at LOS) is no level of the
// signal; where no frame holds one level, the level rides over the whole
// pass and every line is read at its own. Lines between two frames at one level, or beside
// no move, move from one centre's cubic to the next; lines before the first
// frame's centre or after the last's take that frame's. levels[q] is frame
// q's level (a frame in which the signal begins or ends is held at the
// level of its nearest frame at one level), measured[q] whether it was
// measured (the frame reads as a grey scale); frame q starts at line
// framePhase + 128 q. Lines before the first frame or after the last,
// where it is at one level and their sync climbs to it (sinks from it), are
// read at the level their sync gives them (ramps; none by default), and so
// are the frame's own lines short of a knee that lies within it; so too
// where the frame's wedges fit a move whose knee lies at the nearest to
// the edge they can place one, and the sync's lies nearer still. A
// frame whose sync climbs to the full level of a frame at one level beside
// it, or sinks from it, reads the lines its sync holds at that level on
// that frame's cubic, and lends its own level to none of that frame's
// lines; where its wedges read it at one level (hiss fading over it bends
// them so), its lines between its centre and the knee move from its own
// cubic to that frame's.
LineCalibration CalibrationOfLine(int line, int framePhase, const std::vector<FrameLevel>& levels,
                                  const std::vector<bool>& measured, const SyncRamps& ramps = {});

}  // namespace apt
