#include "apt/SyncLevel.h"

#include "apt/TelemetryFrame.h"
#include "apt/WedgeReading.h"

#include <cmath>

namespace apt {
namespace {

// A frame over which the sync's swing moves by less than this part holds
// the receiver's level: about the least move its wedges are taken to show.
constexpr double kSyncHoldsPart = 0.03;
// One whose swing moves by more than that part, and by more than this many
// standard errors, has a level that moves, whatever its wedges say: a sink
// of 9 % over a frame's last 26 lines moves its swing by 5 %, and a vote
// bent by the frames moving beside it can read that frame at one level.
constexpr double kSyncMoveStandardErrors = 3;

}  // namespace

double SyncSwing(const double* line)
{
    // Four words a cycle: two high, two low. The image build clamps the
    // words to the grey scale: so are they here, that a line reads alike
    // before and after it, and the medians keep clear of the cut tails.
    double high[14], low[14];
    auto word = [&](int w) { return Clamp(line[w], 0, 255); };
    for (int k = 0; k < 7; ++k) {
        high[2 * k] = word(4 + 4 * k);
        high[2 * k + 1] = word(5 + 4 * k);
        low[2 * k] = word(2 + 4 * k);
        low[2 * k + 1] = word(3 + 4 * k);
    }
    return Median(high, high + 14) - Median(low, low + 14);
}

SyncTrend SyncTrendOver(const std::vector<const double*>& lines)
{
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]) {
            xs.push_back(double(i));
            ys.push_back(SyncSwing(lines[i]));
        }
    }
    return TrendThrough(xs, ys, double(lines.size()) - 1);
}

SyncTrend TrendThrough(const std::vector<double>& xs, const std::vector<double>& ys, double span)
{
    SyncTrend trend;
    const double n = double(xs.size());
    if (n < 3)
        return trend;
    double meanX = 0, meanY = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        meanX += xs[i] / n;
        meanY += ys[i] / n;
    }
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        sxx += (xs[i] - meanX) * (xs[i] - meanX);
        sxy += (xs[i] - meanX) * (ys[i] - meanY);
    }
    if (!(sxx > 0 && meanY > 0))
        return trend;
    const double slope = sxy / sxx;
    double squares = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double residual = ys[i] - meanY - slope * (xs[i] - meanX);
        squares += residual * residual;
    }
    const double scale = span / meanY;
    trend.move = slope * scale;
    trend.standardError = std::sqrt(squares / (n - 2) / sxx) * scale;
    return trend;
}

FramesSync SyncOverFrames(const std::vector<const double*>& passLines, int phase, std::size_t frames)
{
    FramesSync sync;
    std::vector<const double*> frameLines(kFrameLines);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t first = std::size_t(phase) + kFrameLines * f;
        for (std::size_t i = 0; i < frameLines.size(); ++i)
            frameLines[i] = first + i < passLines.size() ? passLines[first + i] : nullptr;
        const SyncTrend trend = SyncTrendOver(frameLines);
        sync.trends.push_back(trend);
        sync.holds.push_back(std::fabs(trend.move) < kSyncHoldsPart);
        sync.moves.push_back(std::fabs(trend.move) > kSyncHoldsPart &&
                             std::fabs(trend.move) > kSyncMoveStandardErrors * trend.standardError);
    }
    return sync;
}

}  // namespace apt
