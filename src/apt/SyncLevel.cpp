#include "apt/SyncLevel.h"

#include "apt/TelemetryFrame.h"
#include "apt/WedgeReading.h"

#include <cmath>

namespace apt {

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

bool SyncHoldsLevel(const std::vector<const double*>& lines, double part)
{
    double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i])
            continue;
        const double x = double(i), y = SyncSwing(lines[i]);
        n += 1;
        sumX += x;
        sumY += y;
        sumXX += x * x;
        sumXY += x * y;
    }
    const double spread = n * sumXX - sumX * sumX;
    if (n < 2 || spread <= 0 || sumY <= 0)
        return false;
    const double slope = (n * sumXY - sumX * sumY) / spread;
    const double mean = sumY / n;
    return std::fabs(slope * double(lines.size() - 1)) < part * mean;
}

}  // namespace apt
