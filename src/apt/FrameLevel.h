#pragma once
// A frame's level against the reference the frames of a pass are held to.
#include "apt/TelemetryFrame.h"

#include <cmath>
#include <cstddef>

namespace apt {

// The line of a frame (0..127) at the centre of wedge m, and of the frame.
inline double WedgeCentre(std::size_t m) { return kWedgeLines * double(m) + (kWedgeLines - 1) / 2.0; }
constexpr double kFrameCentre = (kFrameLines - 1) / 2.0;
// A move over fewer lines of the wedges fitted than this many wedges' is a
// damaged wedge, or a signal that ends there, not a move.
constexpr int kLeastMovingWedges = 2;
// So a climb that ends within a frame's first kUnseenClimbLines lines, or a
// sink that starts within its last kUnseenSinkLines, is shown by no fit of
// the wedges that tell its level (wedge 16 tells none), nor is its knee
// placed there.
constexpr int kUnseenClimbLines = kLeastMovingWedges * kWedgeLines - 1;
constexpr int kUnseenSinkLines = kUnseenClimbLines + kWedgeLines;
// Whether a climb's knee (a line of the frame) lies within those first
// lines, or a sink's within those last.
inline bool KneeUnseen(double knee, bool climb)
{
    return climb ? knee > 0 && knee <= kUnseenClimbLines
                 : knee < kFrameLines - 1 && knee >= kFrameLines - 1 - kUnseenSinkLines;
}

// A frame's wedges read as offset + gain times the reference's, as the sound
// card's level scales a frame. Where the level moves across the frame (the
// receiver's level climbing over the first minute of a pass or sinking over
// the last), the gain moves with it by slope a line: a climb moves until the
// knee (a line) and then holds, a sink holds until the knee and then moves.
// A knee beyond the frame's ends is a move across the whole of it. gain is
// the level at the frame's centre; a wedge reads the mean of its lines'.
struct FrameLevel {
    double offset = 0, gain = 1, slope = 0;
    // The slope's standard error from the wedges' fit, widened by the knees
    // they cannot tell apart; 0 where none was made.
    double slopeError = 0;
    double knee = 0;
    bool climb = false;
    // The signal begins or ends within the frame: no line of it has the
    // level its wedges give.
    bool signalEdge = false;
    // Its wedges were read at one level, the one given.
    bool AtOneLevel() const { return slope == 0 && !signalEdge; }
    // At a line of the frame (0..127; outside it, carried on).
    double GainAt(double line) const { return gain + slope * (Moved(line) - Moved(kFrameCentre)); }
    // Over wedge m's lines, as the wedge reads it.
    double GainOverWedge(std::size_t m) const { return gain + slope * (MovedOverWedge(m) - Moved(kFrameCentre)); }
    double Expected(const FrameWedges& reference, std::size_t m) const
    {
        return offset + GainOverWedge(m) * reference[m];
    }
    // The frame's wedges as they would read at the level of its centre; a
    // wedge read at too low a level to tell reads as the reference's there.
    FrameWedges AtCentre(const FrameWedges& frame, const FrameWedges& reference) const;
    // A value of a line (0..127) as it would read at the level of the
    // frame's centre; NaN where that line's level is too low to tell.
    double LineAtCentre(double value, double line) const;
    // Whether the level moves at the frame's first line (a climb from it)
    // or, first false, at its last (a sink to it): the lines beyond that
    // edge carry its move on.
    bool MovesAtEdge(bool first) const { return first ? slope > 0 && climb : slope < 0 && !climb; }
    // How many lines the level holds at the frame's end (or its start):
    // a climb's after its knee, a sink's before it.
    double HoldLines(bool atEnd) const
    {
        if (atEnd)
            return climb ? kFrameLines - 1 - knee : 0;
        return climb ? 0 : knee;
    }
    // The line as far as the level moves with it.
    double Moved(double line) const
    {
        if (climb)
            return line < knee ? line : knee;
        return line > knee ? line : knee;
    }
    // How many of wedge m's lines the level moves on: a climb's before its
    // knee, a sink's after it.
    int MovingLines(std::size_t m) const
    {
        const double first = kWedgeLines * double(m);
        return int(Clamp(std::ceil(climb ? knee - first : first + kWedgeLines - 1 - knee), 0, kWedgeLines));
    }
    // The mean of Moved over wedge m's lines: those that move are its first
    // (a climb) or its last (a sink), the rest hold at the knee.
    double MovedOverWedge(std::size_t m) const
    {
        const int moving = MovingLines(m);
        const double from = kWedgeLines * double(m) + (climb ? 0 : kWedgeLines - moving);
        double sum = moving * from + moving * (moving - 1) / 2.0;
        if (moving < kWedgeLines)
            sum += (kWedgeLines - moving) * knee;
        return sum / kWedgeLines;
    }
};

// The one level of a frame: the gain is the median slope between two wedges
// of clearly different reference (Theil-Sen), so a few damaged wedges do not
// bend it.
FrameLevel LevelAgainst(const FrameWedges& frame, const FrameWedges& reference);

// A move across a frame that its wedges show but do not tell from one level
// on their own: too small at white, or standing out of the fit's noise by
// too few standard errors. Its knee is the nearest to the frame's moving end
// that fits within the wedges' noise: of the moves they cannot tell apart,
// the one that leaves the most lines at the level it holds. standsOut where
// it stands out of that noise as a move taken on the wedges alone must.
struct UntakenMove {
    FrameLevel level;  // slope 0 where the wedges show no such move
    bool standsOut = false;
};

// The level of a frame that reads as a grey scale: its one level where that
// explains its wedges within tolerance, a level that moves across the frame
// where only that does. The tolerance is on the reference's scale and
// scales with the frame's gain; lineNoise is the standard deviation of the
// frame's line means about their wedges. Where the one level is returned
// but the wedges show a move the frames beside it or the sync may confirm,
// that move is given in untaken.
FrameLevel LevelAcross(const FrameWedges& frame, const FrameWedges& reference, double lineNoise, double tolerance,
                       UntakenMove* untaken = nullptr);

// A frame at a pass's start (atPassStart) whose level climbs across it from
// a hold over its first four wedges' lines or fewer, or one at its end that
// sinks across it to a hold over its last four's, refitted as a move across
// the whole frame. Its darkest wedges lie at its start and its thermal ones
// and wedge 16 at its end: a move over those barely bends the fit, whose
// knee there is the noise's, and the hold bends the move beside it steep.
// The level as given where it has no such hold.
FrameLevel MoveThroughShortHold(const FrameWedges& frame, const FrameWedges& reference, const FrameLevel& level,
                                double lineNoise, double tolerance, bool atPassStart);

// A frame at a pass's start whose sync climbs to a knee (a line of the
// frame) within its first kUnseenClimbLines lines (atPassStart), or one at
// its end whose sync sinks from a knee within its last kUnseenSinkLines:
// its wedges cannot show that move, and a move fitted to them bends back
// over lines that hold to reach the wedge or two it moves. Where a hold over
// the rest of the frame fits the wedges as well as the level given, which
// stands out of it by fewer standard errors than a move taken on the wedges
// alone must, the frame is at the one level it holds there; the level as
// given elsewhere.
FrameLevel HeldBesideUnseenMove(const FrameWedges& frame, const FrameWedges& reference, const FrameLevel& level,
                                double lineNoise, double tolerance, bool atPassStart, double syncKnee);

}  // namespace apt
