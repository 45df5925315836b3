#include "apt/ChannelVote.h"

#include <map>

namespace apt {
namespace {

constexpr std::size_t kIdWedge = 15;
constexpr int kIdWedges = 6;
// Squared: a wedge 16 this far or further from all of wedges 1..6 names nothing.
constexpr double kFarthestSquared = 10000;

}  // namespace

int NamedByWedge16(const FrameWedges& wedges)
{
    int id = -1;
    double bestDistance = kFarthestSquared;
    for (int m = 0; m < kIdWedges; ++m) {
        const double distance = (wedges[kIdWedge] - wedges[m]) * (wedges[kIdWedge] - wedges[m]);
        if (distance < bestDistance) {
            bestDistance = distance;
            id = m;
        }
    }
    return id;
}

int VoteChannel(const std::vector<FrameWedges>& frames, const std::vector<FrameLevel>& levels,
                const FrameWedges& reference, const std::vector<bool>& voting, int framePhase, int lines)
{
    // Each voter's wedge 16 on the reference's scale, and the line where it is read.
    std::vector<std::pair<double, int>> voters;
    for (std::size_t q = 0; q < frames.size(); ++q) {
        if (!voting[q])
            continue;
        const FrameLevel& level = levels[q];
        FrameWedges named = reference;
        named[kIdWedge] = (frames[q][kIdWedge] - level.offset) / level.GainOverWedge(kIdWedge);
        const int id = NamedByWedge16(named);
        if (id >= 0)
            voters.emplace_back(framePhase + kFrameLines * double(q) + WedgeCentre(kIdWedge), id);
    }
    // Frames named, and of equal counts the lines named.
    std::map<int, std::pair<int, double>> named;
    for (std::size_t v = 0; v < voters.size(); ++v) {
        const double from = v == 0 ? 0 : (voters[v - 1].first + voters[v].first) / 2;
        const double to = v + 1 == voters.size() ? lines : (voters[v].first + voters[v + 1].first) / 2;
        ++named[voters[v].second].first;
        named[voters[v].second].second += to - from;
    }
    int id = -1;
    std::pair<int, double> most{0, 0};
    for (const auto& [channel, count] : named) {
        if (count > most) {
            most = count;
            id = channel;
        }
    }
    return id;
}

}  // namespace apt
