#include "apt/WedgeReading.h"

#include "apt/APT.h"
#include "apt/TelemetryFrame.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace apt {
namespace {

// The standard deviation of normal noise over its median absolute deviation.
constexpr double kDeviationsPerMad = 1.4826;
// Lines that lie within this many standard deviations of the noise from
// their median are read, and those within a grey level whatever the noise
// (noise-free lines). A line of a weak pass reads up to five standard
// deviations low now and then; nothing but damage strays further.
constexpr double kNearDeviations = 6;
constexpr double kLeastNear = 1;

// The mean of the values within near of centre; centre itself with none.
double MeanNear(const double* first, const double* last, double centre, double near)
{
    double sum = 0;
    int count = 0;
    for (const double* v = first; v < last; ++v) {
        if (std::fabs(*v - centre) <= near) {
            sum += *v;
            ++count;
        }
    }
    return count ? sum / count : centre;
}

// The median of the lines of a stretch that are present (NaN: missing).
double MedianOfPresent(const double* first, const double* last)
{
    double present[kWedgeLines];
    int count = 0;
    for (const double* v = first; v < last && count < kWedgeLines; ++v)
        if (!std::isnan(*v))
            present[count++] = *v;
    return Median(present, present + count);
}

}  // namespace

double Median(double* first, double* last)
{
    const std::ptrdiff_t n = last - first;
    if (n <= 0)
        return 0;
    double* upper = first + n / 2;
    std::nth_element(first, upper, last);
    if (n % 2)
        return *upper;
    return (*std::max_element(first, upper) + *upper) / 2;
}

double MeanNearMedian(const double* first, const double* last)
{
    std::vector<double> values(first, last);
    const double median = Median(values.data(), values.data() + values.size());
    for (double& v : values)
        v = std::fabs(v - median);
    const double noise = kDeviationsPerMad * Median(values.data(), values.data() + values.size());
    return MeanNear(first, last, median, std::max(kLeastNear, kNearDeviations * noise));
}

double LineNoise(const double* lines, int count)
{
    std::vector<double> deviations;
    for (int first = 0; first < count; first += kWedgeLines) {
        const int end = std::min(first + kWedgeLines, count);
        const double median = MedianOfPresent(lines + first, lines + end);
        for (int k = first; k < end; ++k)
            if (!std::isnan(lines[k]))
                deviations.push_back(std::fabs(lines[k] - median));
    }
    return kDeviationsPerMad * Median(deviations.data(), deviations.data() + deviations.size());
}

double ReadWedge(const double* lines, int count, int wedge)
{
    const double* first = lines + wedge;
    const double* last = lines + std::min(wedge + kWedgeLines, count);
    if (std::all_of(first, last, [](double v) { return std::isnan(v); }))
        return 0;
    // A missing line (NaN) is near nothing.
    return MeanNear(first, last, MedianOfPresent(first, last),
                    std::max(kLeastNear, kNearDeviations * LineNoise(lines, count)));
}

int StretchStart(int line) { return line - kWedgeLines * std::min(kFrameLines / 2 / kWedgeLines, line / kWedgeLines); }

double WedgeOfWork(const double* work, int first, int end)
{
    const int from = StretchStart(first);
    const int to = std::min(end, first + kFrameLines / 2);
    return ReadWedge(work + from, to - from, first - from);
}

}  // namespace apt

using namespace apt;

double TAPT::WedgeMean(int col, int line) const
{
    // The wedge and the frame's worth of wedges around it, which give the noise.
    const int from = StretchStart(line);
    const std::vector<double> means = TelemetryLineMeans(col, from, std::min(Lines, line + kFrameLines / 2));
    return ReadWedge(means.data(), int(means.size()), line - from);
}

double TAPT::RawOfGrey(double grey) const
{
    const int frames = FramePhase < 0 ? 0 : (Lines - FramePhase) / kFrameLines;
    if (frames == 0)
        return grey;
    const int p = FramePhase + kFrameLines * std::min(Lines / 256, frames - 1);
    // Black (wedge 9) and wedges 1..8, darkest first; between two of them
    // the raw value moves linearly.
    double lowGrey = kReferenceWedges[8];
    double lowRaw = WedgeMean(995, p + kWedgeLines * 8);
    for (int m = 0; m < 8; ++m) {
        const double highRaw = WedgeMean(995, p + kWedgeLines * m);
        if (grey <= kReferenceWedges[m] || m == 7)
            return lowRaw + (grey - lowGrey) / (kReferenceWedges[m] - lowGrey) * (highRaw - lowRaw);
        lowGrey = kReferenceWedges[m];
        lowRaw = highRaw;
    }
    return grey;
}

std::vector<double> TAPT::TelemetryLineMeans(int col, int from, int to) const
{
    // Each word clamped to the grey scale; a missing line is NaN.
    std::vector<double> means;
    for (int i = from; i < to; ++i) {
        const double* values = LineStore[i].get();
        double sum = 0;
        for (int w = col; values && w < col + kTelemetryWords; ++w)
            sum += Clamp(values[w], 0, 255);
        means.push_back(values ? sum / kTelemetryWords : std::nan(""));
    }
    return means;
}

std::vector<const double*> TAPT::PassLines() const
{
    std::vector<const double*> lines;
    for (int i = 0; i < Lines; ++i)
        lines.push_back(LineStore[i].get());
    return lines;
}
