#pragma once
// The receiver's level over a stretch of lines, read from their sync.
#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <vector>

namespace apt {

// The swing of sync A's seven cycles at the start of a line: its high words
// less its low words. The receiver's level scales it whatever the scene and
// the hiss under it.
double SyncSwing(const double* line);

// How the receiver's level moves over the lines given (a missing line is
// null), on a least-squares line through their sync swings: from the first
// line to the last, as a part of their mean, and that move's standard
// error. NaN where the lines tell nothing.
struct SyncTrend {
    double move = std::numeric_limits<double>::quiet_NaN();
    double standardError = std::numeric_limits<double>::quiet_NaN();
};
SyncTrend SyncTrendOver(const std::vector<const double*>& lines);

// The least-squares line through values ys at lines xs: its move over span
// lines as a part of the values' mean, and that move's standard error.
SyncTrend TrendThrough(const std::vector<double>& xs, const std::vector<double>& ys, double span);

// What the sync tells of the receiver's level over each of `frames` frames
// of 128 lines, the first at line phase of the pass's lines (a missing line
// is null): whether it holds, whether it moves, its trend, and its median
// swing over each wedge's lines (0 where none of them is stored). Empty
// where nothing is known of the sync.
struct FramesSync {
    std::vector<bool> holds, moves;
    std::vector<SyncTrend> trends;
    std::vector<std::array<double, 16>> wedgeSwings;
};
FramesSync SyncOverFrames(const std::vector<const double*>& passLines, int phase, std::size_t frames);

// The receiver's level over the lines of a pass beyond its whole frames
// (before the first, after the last), as their sync swings tell it: a climb
// to the first frame that holds from a knee on, or a sink from the last
// that starts at one. It moves where the climb (sink) stands out of the
// swings' noise, with or without its outermost run of lines, spans three
// wedges' lines or more and moves the level by more than 6 % over the
// lines beyond the frame: the swings of a recording's first and last lines,
// and of one clipped at its top, move by a few per cent with no move of
// the level. Nor does it move where the sync's low words move against its
// high ones: hiss rising or falling moves the swing so.
struct EndRamp {
    bool moves = false;
    bool climb = true;
    double knee = 0;     // the line the climb holds from, or the sink starts at
    double perLine = 0;  // the level's move a line, as a part of the level held
    // The level at a line as a part of the level held.
    double At(double line) const
    {
        return 1 + perLine * (climb ? std::min(line - knee, 0.0) : std::max(line - knee, 0.0));
    }
};
// Where a frame's sync climbs to the level that the frame after it holds,
// or sinks from that of the frame before it: from its knee on (a line of
// the frame) the climb holds the other frame's level; up to its knee, the
// sink. Hiss that fades at AOS or rises at LOS squeezes the swing as the
// level does, and bends the frame's wedges so that they read at one level,
// or at a move they cannot tell the knee of. One a frame, none (moves
// false) where the frame's sync does not move, the other frame's does not
// hold, or no such climb or sink stands out of the swings' noise.
std::vector<EndRamp> SyncRampsWithinFrames(const FramesSync& sync);

// The climb over the pass's lines [first, edge) to the level the frame's
// lines [edge, last) hold; or (climbs false) the sink over [edge, last) from
// the level of the frame's lines [first, edge). Its knee may lie within the
// frame's lines next to the edge that too few of its wedges lie in for
// their fit to show a move over them.
EndRamp SyncRampOver(const std::vector<const double*>& passLines, std::size_t first, std::size_t edge,
                     std::size_t last, bool climbs);

// How the level moves a line over the pass's lines [first, edge), up to
// line edge where a frame begins; or (climbs false) over [edge, last), on
// from the line before edge where a frame ends: a straight line through
// their swings, as a part of the level at that line, and its standard
// error. Where that frame's own level climbs with them up to its knee
// (sinks from it), the frame's lines up to kneeLine (from it) move with
// them too, and tell the move; kneeLine is the edge where it does not.
// Where fewer than six runs of lines lie short of the knee, the frame's
// lines on to its centre are fitted with them, holding beyond the knee
// that fits them best within a wedge's lines of kneeLine. It
// tells where six runs of lines or more were read and their low words do
// not move against it (hiss).
struct EdgeTrend {
    bool tells = false;
    double perLine = 0, perLineError = 0;
};
EdgeTrend SyncTrendToEdge(const std::vector<const double*>& passLines, std::size_t first, std::size_t edge,
                          std::size_t last, bool climbs, double kneeLine);

}  // namespace apt
