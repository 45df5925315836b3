#pragma once
// The receiver's level over a stretch of lines, read from their sync.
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

// What the sync tells of the receiver's level over each of `frames` frames
// of 128 lines, the first at line phase of the pass's lines (a missing line
// is null): whether it holds, and whether it moves.
struct FramesSync {
    std::vector<bool> holds, moves;
};
FramesSync SyncOverFrames(const std::vector<const double*>& passLines, int phase, std::size_t frames);

}  // namespace apt
