// The frame search: the line at which the telemetry's frames start.
#include "apt/APT.h"
#include "apt/GreyScaleRule.h"
#include "apt/TelemetryFrame.h"
#include "apt/WedgeReading.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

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

// The dark floor of the steps over work[first, end).
double DarkFloorOver(const double* work, int first, int end)
{
    double sum = 0;
    for (int i = first; i < end; ++i)
        sum += work[i];
    return 4 * kDarkFloorOfMean * sum / (end - first);
}

// The line of the step from wedge 8 to wedge 9 in the middle third of the
// pass, or -1.
int StepInTheMiddleThird(const double* work, int lines)
{
    // The step from the brightest wedge 8 to the black wedge 9 lies 64 lines
    // into a frame. It is sought in the middle third of the pass, and every
    // frame there has its say: the steps of each frame phase are averaged, so
    // a frame damaged by a drop-out cannot outvote the others, and a phase met
    // once more than another (the third is not a whole number of frames) gains
    // nothing by it. The search reads four lines back, so it starts no earlier
    // than line 4 (short passes would otherwise read before the column).
    const int first = std::max(lines / 3 - 64, 4);
    const int end = 2 * lines / 3 - 64;
    const double darkFloor = DarkFloorOver(work, first - 4, end + 4);
    if (!(darkFloor > 0))  // no signal at all
        return -1;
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
    return winner;
}

// Whether the whole frame that starts at line start reads as a grey scale,
// its wedge at each line given by wedgeAt(line).
template <class WedgeAt>
bool ReadsAsGreyScale(const double* work, int start, WedgeAt wedgeAt)
{
    FrameWedges wedges;
    for (int m = 0; m < 16; ++m)
        wedges[std::size_t(m)] = wedgeAt(start + kWedgeLines * m);
    return IsGreyScale(wedges, LineNoise(work + start, kFrameLines));
}

bool FrameReadsAsGreyScale(const double* work, int start, int lines)
{
    if (start < 0 || start + kFrameLines > lines)
        return false;
    return ReadsAsGreyScale(work, start, [&](int line) { return WedgeOfWork(work, line, lines); });
}

// Over the whole pass, the phase whose whole frames that read as a grey
// scale give the greatest sum of steps: frames a line or two off their
// phase read as grey scales too, but their steps are smaller. The result is
// the start of that phase's frame with the strongest step, or -1 where that
// phase sums no more than the phase of found.
int ClearestGreyScaleFrame(const double* work, int lines, int found)
{
    std::array<double, kFrameLines> steps{};
    std::array<int, kFrameLines> clearest;
    clearest.fill(-1);
    const double darkFloor = DarkFloorOver(work, 0, lines);
    if (!(darkFloor > 0))
        return -1;
    // The frames of neighbouring starts share their wedges' lines: each
    // line's wedge is read once.
    std::vector<double> wedgeAt(std::size_t(lines - kWedgeLines + 1));
    for (std::size_t line = 0; line < wedgeAt.size(); ++line)
        wedgeAt[line] = WedgeOfWork(work, int(line), lines);
    for (int start = 0; start + kFrameLines <= lines; ++start) {
        // Wedge 8 brighter than the black wedge 9 is the least a grey scale shows.
        const double step = StepAt(work, start + 64, darkFloor);
        if (!(step > 1) || !ReadsAsGreyScale(work, start, [&](int line) { return wedgeAt[std::size_t(line)]; }))
            continue;
        const auto phase = std::size_t(start % kFrameLines);
        steps[phase] += step;
        if (clearest[phase] < 0 || step > StepAt(work, clearest[phase] + 64, darkFloor))
            clearest[phase] = start;
    }
    const auto best = std::size_t(std::max_element(steps.begin(), steps.end()) - steps.begin());
    const double foundSteps = found < 0 ? 0 : steps[std::size_t(found % kFrameLines)];
    return steps[best] > foundSteps ? clearest[best] : -1;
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

    const int step = StepInTheMiddleThird(work, Lines);
    int start = step < 0 ? -1 : step - 64;
    // The middle third of a long pass can lie wholly in a fade or under
    // hiss: its best step is then noise or the edge of the hiss, and no grey
    // scale. The frames of the whole pass then say where the telemetry is.
    // A middle third shorter than a frame cannot show every phase: a short
    // pass keeps to what its middle third shows.
    if (Lines / 3 >= kFrameLines && !FrameReadsAsGreyScale(work, start, Lines)) {
        const int elsewhere = ClearestGreyScaleFrame(work, Lines, start);
        if (elsewhere >= 0)
            start = elsewhere;
    }
    if (start < 0 || Lines < start % kFrameLines + kFrameLines) {
        Flags |= aptNoTelemetry;
        return -1;
    }
    return start;
}
