#pragma once
// Whether a frame's wedges read as a grey scale, at whatever level and
// through whatever monotone curve the audio chain records them.
#include "apt/TelemetryFrame.h"

#include <cstddef>

namespace apt {

// What two wedges' readings of one level in a frame can differ by; the
// floor keeps noise-free readings to the same rules.
double AlikeWithin(const FrameWedges& wedges, double lineNoise);

// The first wedges that read as the black wedge 9: a gate's cut.
std::size_t WedgesAtBlack(const FrameWedges& wedges, double lineNoise);

// Wedges 1..8 climb from black to white as a grey scale does through any
// monotone curve an audio chain bends it by (clipped, gated, a gamma or a
// knee, at whatever level the sound card records): they never fall by more
// than noise, the black wedge 9 lies well below white, only a gate's black
// may hold the first wedges level and only a clipped white the last, and
// between the two every step rises clearly, by more than noise and by a
// good part of the mean step. The frame search always settles on some line,
// even in pure noise, and a pass's ends are often receiver noise or no
// signal at all: a frame that does not read as this grey scale is no
// telemetry. Receiver noise over a few of a frame's wedges reads as a level
// run that lies neither at black nor in the squeezed white. lineNoise is the
// standard deviation of the frame's line means about their wedges.
bool IsGreyScale(const FrameWedges& wedges, double lineNoise);

}  // namespace apt
