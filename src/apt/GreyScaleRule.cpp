#include "apt/GreyScaleRule.h"

#include <algorithm>
#include <cmath>

namespace apt {
namespace {

// Two wedge readings of one level differ by up to this many standard
// deviations of their difference through noise alone.
constexpr double kAlikeDeviations = 4;
// A noise gate or squelch in the audio path cuts the darkest wedges to
// black; more than two cut leave too little of the grey scale to read.
constexpr int kMostCutWedges = 2;
// A sound card driven into clipping squeezes the brightest wedges into this
// top part of the scale from black to white, their steps shrinking.
constexpr double kSqueezedWhite = 0.15;
// Between a gate's black and a clipped white a step rises by at least this
// part of the mean step from black to white; a strong gamma (2.2) makes its
// darkest steps about a quarter of it.
constexpr double kLeastStepOfMean = 0.2;

}  // namespace

double AlikeWithin(const FrameWedges& wedges, double lineNoise)
{
    return std::max(kAlikeDeviations * std::sqrt(2.0 / kWedgeLines) * lineNoise, (wedges[7] - wedges[8]) / 256);
}

std::size_t WedgesAtBlack(const FrameWedges& wedges, double lineNoise)
{
    const double alike = AlikeWithin(wedges, lineNoise);
    std::size_t m = 0;
    while (m < 8 && wedges[m] <= wedges[8] + alike)
        ++m;
    return m;
}

bool IsGreyScale(const FrameWedges& wedges, double lineNoise)
{
    const double black = wedges[8];
    const double white = wedges[7];
    const double span = white - black;
    const double alike = AlikeWithin(wedges, lineNoise);
    if (!(span > 8 * alike))
        return false;
    for (std::size_t m = 0; m < 7; ++m)
        if (wedges[m + 1] < wedges[m] - alike)
            return false;
    std::size_t m = WedgesAtBlack(wedges, lineNoise);
    const double squeezed = white - std::max(alike, kSqueezedWhite * span);
    const double leastStep = std::max(alike, kLeastStepOfMean * span / 8);
    if (m > kMostCutWedges || !(wedges[m] < squeezed))
        return false;
    for (; m < 7 && wedges[m] < squeezed; ++m)
        if (!(wedges[m + 1] - wedges[m] > leastStep))
            return false;
    return true;
}

}  // namespace apt
