#pragma once
// Reading a wedge from the line means of a telemetry column: robust where a
// few rows are damaged, as precise as a plain mean where none are.
namespace apt {

// The middle of values (the mean of the middle two for an even count).
double Median(double* first, double* last);

// The mean of the values near their median, the noise read from the values
// themselves (the space view's lines).
double MeanNearMedian(const double* first, const double* last);

// The standard deviation of the line means of a stretch that begins where a
// wedge begins (a missing line is NaN), each line against its own wedge's
// median: neither a few shifted rows nor one wedge's eight lines mislead it.
double LineNoise(const double* lines, int count);

// One wedge read from the line means of a telemetry column: lines[0..count)
// is a stretch that begins where a wedge begins (a frame's worth of wedges
// around the one read; a missing line is NaN), and the wedge read begins at
// lines[wedge]. Its lines read alike but for noise, and a drop-out in the
// audio leaves a few rows read shifted until the line sync catches up: the
// wedge is the mean of its lines near their median, as precise as a plain
// mean where nothing is damaged and deaf to the shifted rows like a median.
// The noise is read over the whole stretch.
double ReadWedge(const double* lines, int count, int wedge);

// The first line of the stretch that ReadWedge reads around the wedge that
// begins at line: up to half a frame before it, in whole wedges.
int StretchStart(int line);

// The wedge read from the work column over lines first..first+7 (those below end).
double WedgeOfWork(const double* work, int first, int end);

}  // namespace apt
