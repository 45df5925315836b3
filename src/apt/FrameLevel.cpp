#include "apt/FrameLevel.h"

#include "apt/APT.h"
#include "apt/WedgeReading.h"

#include <cmath>
#include <vector>

namespace apt {
namespace {

// Wedges 1..15 tell a frame's level; wedge 16 may name another channel
// than the reference's.
constexpr std::size_t kLevelWedges = 15;
// A level that moves across a frame is taken only where its move stands out
// of the fit's own noise by this many standard errors.
constexpr double kTrendStandardErrors = 4;

// The least-squares level moving linearly across the frame, fitted to the
// wedges in use; its slope's standard error in slopeError. False where the
// wedges in use cannot give one.
bool FitTrend(const FrameWedges& frame, const FrameWedges& reference, const std::array<bool, 16>& use,
              FrameLevel& level, double& slopeError)
{
    // frame[m] = offset + gain r + slope (t - centre) r, with r the reference's wedge.
    auto regressors = [&](std::size_t m) {
        const double r = reference[m];
        return std::array<double, 3>{1, r, (WedgeCentre(m) - kFrameCentre) * r};
    };
    double normal[9] = {};
    double rhs[3] = {};
    int count = 0;
    for (std::size_t m = 0; m < kLevelWedges; ++m) {
        if (!use[m])
            continue;
        const auto x = regressors(m);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                normal[3 * r + c] += x[r] * x[c];
            rhs[r] += x[r] * frame[m];
        }
        ++count;
    }
    if (count <= 3)
        return false;
    double solve[9];
    std::copy(normal, normal + 9, solve);
    if (!TAPT::SolveLinear(solve, rhs, 3))
        return false;
    level = FrameLevel{rhs[0], rhs[1], rhs[2]};
    double squares = 0;
    for (std::size_t m = 0; m < kLevelWedges; ++m) {
        if (use[m]) {
            const double residual = frame[m] - level.Expected(reference, m);
            squares += residual * residual;
        }
    }
    // The slope's variance: the residuals' variance times the last diagonal
    // element of the inverse of the normal matrix.
    double unit[3] = {0, 0, 1};
    std::copy(normal, normal + 9, solve);
    if (!TAPT::SolveLinear(solve, unit, 3))
        return false;
    slopeError = std::sqrt(squares / (count - 3) * std::max(unit[2], 0.0));
    return true;
}

}  // namespace

FrameWedges FrameLevel::AtCentre(const FrameWedges& reference) const
{
    FrameWedges wedges;
    for (std::size_t m = 0; m < wedges.size(); ++m)
        wedges[m] = offset + gain * reference[m];
    return wedges;
}

FrameLevel LevelAgainst(const FrameWedges& frame, const FrameWedges& reference)
{
    const double apart = (reference[7] - reference[8]) / 16;
    std::vector<double> slopes;
    for (std::size_t i = 0; i < 16; ++i)
        for (std::size_t j = i + 1; j < 16; ++j)
            if (std::fabs(reference[j] - reference[i]) >= apart)
                slopes.push_back((frame[j] - frame[i]) / (reference[j] - reference[i]));
    FrameLevel level;
    level.gain = Median(slopes.data(), slopes.data() + slopes.size());
    std::array<double, 16> offsets;
    for (std::size_t m = 0; m < 16; ++m)
        offsets[m] = frame[m] - level.gain * reference[m];
    level.offset = Median(offsets.data(), offsets.data() + offsets.size());
    return level;
}

FrameLevel LevelAcross(const FrameWedges& frame, const FrameWedges& reference, double lineNoise, double tolerance)
{
    const FrameLevel one = LevelAgainst(frame, reference);
    std::array<bool, 16> use;
    use.fill(true);
    FrameLevel trend;
    double slopeError = 0;
    if (!FitTrend(frame, reference, use, trend, slopeError))
        return one;
    // A wedge damaged by a drop-out must not pass for a move of the level:
    // the fit is made again without the wedges it leaves far off.
    const double far = std::max(tolerance * trend.gain, kTrendStandardErrors * lineNoise / std::sqrt(kWedgeLines));
    for (std::size_t m = 0; m < kLevelWedges; ++m)
        use[m] = std::fabs(frame[m] - trend.Expected(reference, m)) <= far;
    if (!FitTrend(frame, reference, use, trend, slopeError))
        return one;
    // One level explains the frame where the move over half of it stays
    // within the tolerance at white.
    const double moveAtWhite = std::fabs(trend.slope) * (kFrameCentre + 0.5) * (reference[7] - reference[8]);
    if (!(trend.gain > 0) || !(moveAtWhite > tolerance * trend.gain) || !(std::fabs(trend.slope) > kTrendStandardErrors * slopeError))
        return one;
    return trend;
}

}  // namespace apt
