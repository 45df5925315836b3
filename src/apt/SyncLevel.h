#pragma once
// The receiver's level over a stretch of lines, read from their sync.
#include <vector>

namespace apt {

// The swing of sync A's seven cycles at the start of a line: its high words
// less its low words. The receiver's level scales it whatever the scene and
// the hiss under it.
double SyncSwing(const double* line);

// Whether the receiver's level holds over the lines given (a missing line is
// null): their sync swings move by less than part of their mean from the
// first line to the last, on a least-squares line.
bool SyncHoldsLevel(const std::vector<const double*>& lines, double part);

}  // namespace apt
