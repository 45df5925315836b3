// The frame search: the line at which the telemetry's frames start.
#include "apt/APT.h"
#include "apt/TelemetryFrame.h"

#include <algorithm>
#include <array>
#include <new>

using namespace apt;

namespace {

// In the frame search a line of the black wedge 9 reads at least this part
// of the column's mean line: between black and wedge 1 at any recording level.
constexpr double kDarkFloorOfMean = 0.2;

// The step into line i of the work column: its four lines before over its
// four lines from i. The black wedge reads near 0, so noise alone can make
// their sum tiny or negative and a line or two beside the step win; below a
// dark floor (of four lines) every black reads the same and the step itself wins.
double StepAt(const double* work, int i, double darkFloor)
{
    const double below = std::max(work[i] + work[i + 1] + work[i + 2] + work[i + 3], darkFloor);
    return (work[i - 4] + work[i - 3] + work[i - 2] + work[i - 1]) / below;
}

}  // namespace

int TAPT::FindTelemetryFrame(int col, bool reuse)
{
    if (Lines < kMinTelemetryLines)
        return -1;
    if (!WorkColumn) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return -1;
        }
    }
    // A line's telemetry is the mean of its 45 words; on flattened lines
    // every word holds that mean already.
    double* work = WorkColumn.get();
    for (int i = 0; i < Lines; ++i) {
        const double* line = LineStore[i].get();
        double value = 0;
        if (line) {
            for (int w = col; w < col + kTelemetryWords; ++w)
                value += line[w];
            value /= kTelemetryWords;
        }
        work[i] = value;
    }
    if (reuse)
        return FramePhase;

    // The step from the brightest wedge 8 to the black wedge 9 lies 64 lines
    // into a frame. It is sought in the middle third of the pass, and every
    // frame there has its say: the steps of each frame phase are averaged, so
    // a frame damaged by a drop-out cannot outvote the others, and a phase met
    // once more than another (the third is not a whole number of frames) gains
    // nothing by it. The search reads four lines back, so it starts no earlier
    // than line 4 (short passes would otherwise read before the column).
    const int first = std::max(Lines / 3 - 64, 4);
    const int end = 2 * Lines / 3 - 64;
    double sum = 0;
    for (int i = first - 4; i < end + 4; ++i)
        sum += work[i];
    const double darkFloor = 4 * kDarkFloorOfMean * sum / (end - first + 8);
    if (!(darkFloor > 0)) {  // no signal at all
        Flags |= aptNoTelemetry;
        return -1;
    }
    std::array<double, kFrameLines> phaseScore{};
    std::array<int, kFrameLines> phaseSteps{};
    for (int i = first; i < end; ++i) {
        phaseScore[std::size_t(i % kFrameLines)] += StepAt(work, i, darkFloor);
        ++phaseSteps[std::size_t(i % kFrameLines)];
    }
    // The best phase (of equal phases the one met first), and of its lines
    // the one with the strongest step (of equal steps the first): the frame
    // handed on is the clearest of its phase, not one of the noise that can
    // lie in the middle third of a short pass.
    double bestMean = 0;
    int winner = -1;
    for (int i = first; i < end && i < first + kFrameLines; ++i) {
        const auto phase = std::size_t(i % kFrameLines);
        if (phaseScore[phase] / phaseSteps[phase] > bestMean) {
            bestMean = phaseScore[phase] / phaseSteps[phase];
            winner = i;
        }
    }
    for (int i = winner + kFrameLines; winner >= 0 && i < end; i += kFrameLines)
        if (StepAt(work, i, darkFloor) > StepAt(work, winner, darkFloor))
            winner = i;
    const int start = winner < 0 ? -1 : winner - 64;
    if (start < 0 || Lines < start % kFrameLines + kFrameLines) {
        Flags |= aptNoTelemetry;
        return -1;
    }
    return start;
}
