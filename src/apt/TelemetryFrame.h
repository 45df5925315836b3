#pragma once
// The telemetry beside each video channel: frames of 16 wedges of 8 lines,
// each line's 45 words reading one grey level. Shared by the frame search,
// the wedge readings, the reference the frames are held to and the
// calibrations.
#include <array>

namespace apt {

constexpr int kFrameLines = 128;
constexpr int kWedgeLines = 8;
constexpr int kTelemetryWords = 45;
constexpr int kMinTelemetryLines = 192;

// Calibrated values of wedges 1..9.
constexpr double kReferenceWedges[9] = {31.07, 63.02, 94.96, 126.9, 158.86, 191.1, 228.62, 255, 0};

// A frame's 16 wedges as read.
using FrameWedges = std::array<double, 16>;

inline double Clamp(double v, double low, double high)
{
    if (!(v >= low))
        return low;
    return v > high ? high : v;
}

}  // namespace apt
