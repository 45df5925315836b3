#pragma once
// The receiver's level over a stretch of lines, read from their sync.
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

}  // namespace apt
