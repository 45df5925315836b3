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

// The least-squares line through values ys at lines xs: its move over span
// lines as a part of the values' mean, and that move's standard error.
SyncTrend TrendThrough(const std::vector<double>& xs, const std::vector<double>& ys, double span);

// What the sync tells of the receiver's level over each of `frames` frames
// of 128 lines, the first at line phase of the pass's lines (a missing line
// is null): whether it holds, whether it moves, and its trend. Empty where
// nothing is known of the sync.
struct FramesSync {
    std::vector<bool> holds, moves;
    std::vector<SyncTrend> trends;
};
FramesSync SyncOverFrames(const std::vector<const double*>& passLines, int phase, std::size_t frames);

}  // namespace apt
