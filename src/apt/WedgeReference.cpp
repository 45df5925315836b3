#include "apt/WedgeReference.h"

#include "apt/APT.h"
#include "apt/FrameLevel.h"
#include "apt/GreyScaleRule.h"
#include "apt/SyncLevel.h"
#include "apt/WedgeReading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace apt {
namespace {

// A frame's wedge that strays more than this many grey levels (on the
// reference's own scale from black to white) from the wedge's reference is
// taken as damaged and reads as the reference.
constexpr double kWedgeTolerance = 5;
// A median of fewer frames than this can be led by one damaged frame.
constexpr std::ptrdiff_t kMinVotingFrames = 3;
// A frame whose wedges are no grey scale is still telemetry, with a wedge or
// more damaged, when at least this many of its 16 wedges agree with the
// reference; noise agrees with two or three by chance.
constexpr int kAgreeingWedges = 8;
// A move over no more lines than this many wedges' can be the noise of a
// few wedges: two or three of them read a little low give a frame with full
// signal a climb of 6-9 % over its first 16-26 lines.
constexpr int kShortMoveWedges = 4;
// A level runs on from one frame into the next: a move that starts or ends
// further than this part from its neighbour's level is no move of it.
constexpr double kStepPart = 0.03;
// A move runs on into the frame beside it only where it holds over fewer
// lines than two wedges at that side: its knee is found no closer.
constexpr double kLeastStopLines = 2 * kWedgeLines;
// The sync confirms a move where its trend over the frame lies within this
// many of its standard errors of the trend of the wedges' move, or within
// this part of its own size: the sync's straight line and the move's knee
// read one climb a little apart.
constexpr double kSyncAgreesStandardErrors = 3;
constexpr double kSyncAgreesPart = 0.5;
// A frame whose sync swing over a wedge falls under this part of its most
// over another is too far from one level to be flattened to one.
constexpr double kLeastFlattenedPart = 0.5;

// The wedges as the frames that read as a grey scale read them together:
// each wedge's median over them, at one level, that of the median of them
// all, so that frames read at different levels give one frame's shape.
// False with too few such frames for a median.
bool VoteWedges(const std::vector<FrameWedges>& frames, const std::vector<bool>& greyScale, FrameWedges& voted,
                std::ptrdiff_t fewestVoters = kMinVotingFrames)
{
    std::vector<FrameWedges> voters;
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (greyScale[f])
            voters.push_back(frames[f]);
    if (std::ptrdiff_t(voters.size()) < fewestVoters)
        return false;
    auto medianOfVoters = [&] {
        std::vector<double> values;
        for (std::size_t m = 0; m < 16; ++m) {
            values.clear();
            for (const FrameWedges& frame : voters)
                values.push_back(frame[m]);
            voted[m] = Median(values.data(), values.data() + values.size());
        }
    };
    medianOfVoters();
    const FrameWedges levels = voted;
    for (FrameWedges& frame : voters) {
        const FrameLevel level = LevelAgainst(frame, levels);
        if (level.gain > 0)
            for (double& v : frame)
                v = (v - level.offset) / level.gain;
    }
    medianOfVoters();
    return true;
}

// The reference voted again by the frames at one level. Two such frames
// vote only where they agree wedge by wedge (wedges 1..15; wedge 16 may
// name another channel): one damaged wedge would lead a median of two.
bool VoteAtOneLevel(const std::vector<FrameWedges>& frames, const std::vector<bool>& atOneLevel, double tolerance,
                    FrameWedges& voted)
{
    std::vector<std::size_t> voters;
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (atOneLevel[f])
            voters.push_back(f);
    if (voters.size() == 2) {
        const FrameWedges& a = frames[voters[0]];
        const FrameWedges& b = frames[voters[1]];
        const FrameLevel level = LevelAgainst(a, b);
        for (std::size_t m = 0; m < 15; ++m)
            if (std::fabs(level.offset + level.gain * b[m] - a[m]) > tolerance * level.gain)
                return false;
    }
    return VoteWedges(frames, atOneLevel, voted, 2);
}

// The one frame marked, -1 where none or several are.
std::ptrdiff_t SoleFrame(const std::vector<bool>& marked)
{
    const auto first = std::find(marked.begin(), marked.end(), true);
    if (first == marked.end() || std::count(first, marked.end(), true) != 1)
        return -1;
    return first - marked.begin();
}

// A frame in which the signal begins or ends is held at the level of the
// nearest frame at one level: its wedges with signal read at that level,
// and the rest are read as they would be there. Its own one level is bent
// by both, and a frame held at it would read as one level of full signal.
void HoldSignalEdgesAtOneLevel(std::vector<FrameLevel>& levels, const std::vector<bool>& greyScale)
{
    const std::vector<FrameLevel> measured = levels;
    const auto frames = std::ptrdiff_t(levels.size());
    auto atOneLevel = [&](std::ptrdiff_t f) {
        return f >= 0 && f < frames && greyScale[std::size_t(f)] && measured[std::size_t(f)].AtOneLevel();
    };
    for (std::ptrdiff_t f = 0; f < frames; ++f) {
        if (!measured[std::size_t(f)].signalEdge)
            continue;
        for (std::ptrdiff_t apart = 1; apart < frames; ++apart) {
            const std::ptrdiff_t nearest = atOneLevel(f - apart) ? f - apart : atOneLevel(f + apart) ? f + apart : -1;
            if (nearest >= 0) {
                levels[std::size_t(f)] = measured[std::size_t(nearest)];
                levels[std::size_t(f)].signalEdge = true;
                break;
            }
        }
    }
}

// A short move over a frame whose sync holds, starting (a climb) or ending
// (a sink) away from the level the frame beside it ends or starts at, is the
// noise of the few wedges it spans: the frame is at its one level. A longer
// move spans more wedges than their noise bends together, and is left as
// fitted.
void HoldShortStepsAtOneLevel(std::vector<FrameLevel>& levels, const std::vector<FrameWedges>& frames,
                              const FrameWedges& reference, const std::vector<bool>& telemetry,
                              std::size_t wholeFrames, const std::vector<bool>& syncHolds)
{
    const std::vector<FrameLevel> fitted = levels;
    const auto whole = std::ptrdiff_t(std::min(wholeFrames, frames.size()));
    auto measured = [&](std::ptrdiff_t f) { return f >= 0 && f < whole && telemetry[std::size_t(f)]; };
    for (std::ptrdiff_t f = 0; f < whole; ++f) {
        const FrameLevel& level = fitted[std::size_t(f)];
        if (!measured(f) || level.slope == 0 || !syncHolds[std::size_t(f)])
            continue;
        const double movingLines = level.climb ? level.knee : kFrameLines - 1 - level.knee;
        const std::ptrdiff_t beside = level.climb ? f - 1 : f + 1;
        if (!(movingLines <= kShortMoveWedges * kWedgeLines) || !measured(beside) ||
            fitted[std::size_t(beside)].signalEdge)
            continue;
        const double here = level.GainAt(level.climb ? 0 : kFrameLines - 1);
        const double there = fitted[std::size_t(beside)].GainAt(level.climb ? kFrameLines - 1 : 0);
        if (std::fabs(here - there) > kStepPart * std::fabs(there))
            levels[std::size_t(f)] = LevelAgainst(frames[std::size_t(f)], reference);
    }
}

// A small move that stands out of a frame's noise but that its own wedges
// cannot tell from one level (the last per cent or two of a climb at AOS,
// the first of a sink at LOS) is a move where it carries on the move of the
// frame beside it: a climb's shape, moving over the frame's first lines,
// that of the frame before it, a sink's that of the frame after it, each
// in the same direction, with that frame still moving there and from near
// the level it reaches: within kStepPart, or the small move's own size (the
// fit of a steep climb's end is a few per cent off). The noise of a frame
// at one level gives no such join.
void CarryOnMovesBeside(std::vector<FrameLevel>& levels, const std::vector<UntakenMove>& untaken,
                        const std::vector<bool>& telemetry, std::size_t wholeFrames)
{
    const std::vector<FrameLevel> fitted = levels;
    const auto whole = std::ptrdiff_t(std::min(wholeFrames, levels.size()));
    for (std::ptrdiff_t f = 0; f < whole; ++f) {
        const FrameLevel& small = untaken[std::size_t(f)].level;
        if (!telemetry[std::size_t(f)] || !fitted[std::size_t(f)].AtOneLevel() || small.slope == 0 ||
            !untaken[std::size_t(f)].standsOut)
            continue;
        const std::ptrdiff_t beside = small.climb ? f - 1 : f + 1;
        if (beside < 0 || beside >= whole || !telemetry[std::size_t(beside)])
            continue;
        const FrameLevel& moving = fitted[std::size_t(beside)];
        if (moving.signalEdge || moving.slope == 0 || (moving.slope > 0) != (small.slope > 0) ||
            moving.HoldLines(small.climb) >= kLeastStopLines)
            continue;
        const double there = moving.GainAt(small.climb ? kFrameLines - 1 : 0);
        const double here = small.GainAt(small.climb ? 0 : kFrameLines - 1);
        const double own = std::fabs(small.GainAt(0) - small.GainAt(kFrameLines - 1));
        if (std::fabs(here - there) <= std::max(own, kStepPart * std::fabs(there)))
            levels[std::size_t(f)] = small;
    }
}

// A move that the frame's wedges show but do not tell from one level is a
// move where the frame's sync moves too, the same way and by about as much
// over the frame: the last per cent or two of a climb ending in the pass's
// first frame, which has no frame before it to carry on, or a climb or sink
// whose wedges the noise of a weak signal leaves just short of standing out.
// A level that rides over the whole pass bends the vote it is measured
// against: a move against it that points the other way from the sync's is
// none.
void TakeMovesTheSyncShows(std::vector<FrameLevel>& levels, const std::vector<UntakenMove>& untaken,
                           const std::vector<bool>& telemetry, std::size_t wholeFrames, const FramesSync& sync)
{
    std::vector<double> lines(kFrameLines), gains(kFrameLines);
    for (int line = 0; line < kFrameLines; ++line)
        lines[std::size_t(line)] = line;
    const std::size_t told = std::min({wholeFrames, levels.size(), sync.moves.size(), sync.trends.size()});
    for (std::size_t f = 0; f < told; ++f) {
        const FrameLevel& move = untaken[f].level;
        if (!telemetry[f] || !levels[f].AtOneLevel() || move.slope == 0 || !sync.moves[f])
            continue;
        for (int line = 0; line < kFrameLines; ++line)
            gains[std::size_t(line)] = move.GainAt(line);
        const double wedges = TrendThrough(lines, gains, kFrameLines - 1).move;
        const SyncTrend& swing = sync.trends[f];
        const bool agree = (wedges > 0) == (swing.move > 0) &&
                           std::fabs(wedges - swing.move) <= std::max(kSyncAgreesStandardErrors * swing.standardError,
                                                                      kSyncAgreesPart * std::fabs(swing.move));
        if (agree)
            levels[f] = move;
    }
}

// Where every frame moves against the vote and no frame's sync holds, the
// moves bent the vote and no frame can vote instead: the frames vote as
// each reads at its centre's level, each wedge scaled by its lines' sync
// swing (the receiver's level scales the whole envelope). A frame whose
// swing falls under half its most (a signal that begins or ends in it)
// reads too little there to vote. False with no voter.
bool VoteFlattenedBySync(const std::vector<FrameWedges>& frames, const std::vector<bool>& telemetry,
                         std::size_t wholeFrames, const FramesSync& sync, FrameWedges& voted)
{
    std::vector<FrameWedges> flattened = frames;
    std::vector<bool> flat(frames.size(), false);
    for (std::size_t f = 0; f < std::min({wholeFrames, frames.size(), sync.wedgeSwings.size()}); ++f) {
        const auto& swings = sync.wedgeSwings[f];
        const auto [least, most] = std::minmax_element(swings.begin(), swings.end());
        if (!telemetry[f] || !(*least > 0 && *least >= kLeastFlattenedPart * *most))
            continue;
        const double centre = (swings[7] + swings[8]) / 2;
        for (std::size_t m = 0; m < swings.size(); ++m)
            flattened[f][m] = frames[f][m] * centre / swings[m];
        flat[f] = true;
    }
    return VoteWedges(flattened, flat, voted, 1);
}

}  // namespace

double ToleranceAtReference(const FrameWedges& reference)
{
    return kWedgeTolerance / 255 * (reference[7] - reference[8]);
}

SettledFrames SettleOnReference(std::vector<FrameWedges>& frames, const std::vector<double>& lineNoise,
                                std::size_t wholeFrames, int fallback, const FramesSync& sync)
{
    const std::vector<bool>& syncHolds = sync.holds;
    const std::vector<bool>& syncMoves = sync.moves;
    SettledFrames settled;
    std::vector<bool>& telemetry = settled.telemetry;
    telemetry.assign(frames.size(), false);
    for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f)
        telemetry[f] = IsGreyScale(frames[f], lineNoise[f]);
    settled.greyScale = telemetry;
    FrameWedges& reference = settled.reference;
    settled.hasReference = VoteWedges(frames, telemetry, reference);
    const bool voted = settled.hasReference;
    if (!settled.hasReference && fallback >= 0) {
        // A gate cuts the dark wedges of every frame, the silence before a
        // pass's signal begins those of one. Of equals, the fallback frame
        // (the search's clearest step from white to black).
        std::ptrdiff_t chosen = -1;
        std::size_t fewestCut = 9;
        for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f) {
            const std::size_t cut = telemetry[f] ? WedgesAtBlack(frames[f], lineNoise[f]) : 9;
            if (cut < fewestCut || (cut == fewestCut && cut < 9 && f == std::size_t(fallback))) {
                chosen = std::ptrdiff_t(f);
                fewestCut = cut;
            }
        }
        if (chosen >= 0) {
            reference = frames[std::size_t(chosen)];
            settled.hasReference = true;
        }
    }
    if (!settled.hasReference)
        return settled;
    // Each frame's level against the reference, with the tolerance on its
    // scale; first against the vote.
    double toleranceAtReference = 0;
    std::vector<FrameLevel>& levels = settled.levels;
    auto levelEach = [&] {
        toleranceAtReference = ToleranceAtReference(reference);
        levels.assign(frames.size(), FrameLevel{});
        std::vector<UntakenMove> untaken(frames.size());
        for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f)
            if (telemetry[f])
                levels[f] = LevelAcross(frames[f], reference, lineNoise[f], toleranceAtReference, &untaken[f]);
        if (!syncHolds.empty())
            HoldShortStepsAtOneLevel(levels, frames, reference, telemetry, wholeFrames, syncHolds);
        CarryOnMovesBeside(levels, untaken, telemetry, wholeFrames);
        TakeMovesTheSyncShows(levels, untaken, telemetry, wholeFrames, sync);
    };
    levelEach();
    auto levelAgainstFrame = [&](std::ptrdiff_t f) {
        reference = frames[std::size_t(f)];
        levelEach();
    };
    // A frame whose level moves across it reads the grey scale bent, and
    // where such frames are many (a long climb at AOS and sink at LOS) they
    // bend the vote, and a small move beside them is fitted to the bend: the
    // frames at one level vote the reference again, and every frame's level
    // is taken again against it.
    if (voted) {
        std::vector<bool> atOneLevel(frames.size(), false);
        for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f)
            atOneLevel[f] = telemetry[f] && levels[f].AtOneLevel();
        // The moving frames can bend the vote enough to hide a frame's own
        // move of several per cent (two climbing frames of four bend every
        // wedge's median): one whose sync moves is not at one level.
        // Where one frame alone is left at one level among moving ones and
        // its sync holds, it is the reference: the vote they bent would
        // read it away from its own level.
        for (std::size_t f = 0; !syncMoves.empty() && f < wholeFrames && f < frames.size(); ++f)
            if (syncMoves[f])
                atOneLevel[f] = false;
        const std::ptrdiff_t left = SoleFrame(atOneLevel);
        if (left >= 0 && atOneLevel != telemetry && !syncHolds.empty() && syncHolds[std::size_t(left)])
            levelAgainstFrame(left);
        // Where every frame moves against the vote, the moves themselves
        // bent it (a short pass whose level climbs and sinks over most of
        // it): the frames whose lines' sync shows the level holding vote
        // instead, one alone being the reference; where none holds, the
        // frames read at the levels their sync gives each wedge.
        const bool noneAtOneLevel = std::none_of(atOneLevel.begin(), atOneLevel.end(), [](bool at) { return at; });
        if (noneAtOneLevel && !syncHolds.empty()) {
            for (std::size_t f = 0; f < wholeFrames && f < frames.size(); ++f)
                atOneLevel[f] = telemetry[f] && syncHolds[f];
            const std::ptrdiff_t holding = SoleFrame(atOneLevel);
            if (holding >= 0)
                levelAgainstFrame(holding);
            else if (std::none_of(atOneLevel.begin(), atOneLevel.end(), [](bool at) { return at; }) &&
                     VoteFlattenedBySync(frames, telemetry, wholeFrames, sync, reference))
                levelEach();
        }
        if (atOneLevel != telemetry && VoteAtOneLevel(frames, atOneLevel, toleranceAtReference, reference))
            levelEach();
    }
    HoldSignalEdgesAtOneLevel(levels, telemetry);
    // The part frame at the end carries on the move of the last frame that
    // reads as a grey scale.
    FrameLevel lastLevel;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (f >= wholeFrames) {
            levels[f] = lastLevel;
        } else if (telemetry[f]) {
            lastLevel = levels[f];
            lastLevel.gain = levels[f].GainAt(kFrameCentre + kFrameLines);
        }
    }
    // Wedge 16 repeats one of wedges 1..6: the one of the channel the frame
    // carries, which can differ from the reference's where the radiometer
    // switched channels. Such a switch lasts; hiss over a wedge 16 names a
    // channel at random: another channel holds where a neighbour names it too.
    std::vector<int> named(frames.size(), -1);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const FrameLevel& level = levels[f];
        for (std::size_t m = 0; m < 6; ++m)
            if (std::fabs(level.offset + level.GainOverWedge(15) * reference[m] - frames[f][15]) <=
                toleranceAtReference * level.gain)
                named[f] = int(m);
    }
    auto namedByNeighbour = [&](std::size_t f) {
        return named[f] >= 0 && ((f > 0 && named[f - 1] == named[f]) || (f + 1 < frames.size() && named[f + 1] == named[f]));
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const FrameLevel& level = levels[f];
        const double tolerance = toleranceAtReference * level.gain;
        auto near = [&](std::size_t m) {
            return std::fabs(level.Expected(reference, m) - frames[f][m]) <= tolerance ||
                   (m == 15 && namedByNeighbour(f));
        };
        if (f < wholeFrames && !telemetry[f]) {
            int agreeing = 0;
            for (std::size_t m = 0; m < 16; ++m)
                agreeing += near(m);
            telemetry[f] = agreeing >= kAgreeingWedges;
            if (!telemetry[f])
                continue;
        }
        for (std::size_t m = 0; m < 16; ++m)
            if (!near(m))
                frames[f][m] = level.Expected(reference, m);
    }
    return settled;
}

}  // namespace apt

using namespace apt;

void TAPT::FlattenWedges(int col, int start)
{
    if (start < 0 || Lines < start % kFrameLines + kFrameLines)
        return;
    auto setWedge = [&](int first, double value) {
        for (int i = first; i < first + kWedgeLines && i < Lines; ++i)
            if (double* values = LineStore[i].get())
                std::fill(values + col, values + col + kTelemetryWords, value);
    };
    // Every frame's wedges read once; of a part frame at the end, those
    // that begin in the image. Where too few frames read as telemetry to
    // vote, the frame the search found is preferred as the reference.
    const int phase = start % kFrameLines;
    std::vector<FrameWedges> frames;
    std::vector<double> noise;
    for (int p = phase; p < Lines; p += kFrameLines) {
        FrameWedges wedges{};
        for (int q = 0; q < 16 && p + kWedgeLines * q < Lines; ++q)
            wedges[std::size_t(q)] = WedgeMean(col, p + kWedgeLines * q);
        frames.push_back(wedges);
        const std::vector<double> means = TelemetryLineMeans(col, p, std::min(Lines, p + kFrameLines));
        noise.push_back(LineNoise(means.data(), int(means.size())));
    }
    const auto whole = std::size_t((Lines - phase) / kFrameLines);
    // Held to the reference as the calibration holds them, with what the
    // sync tells of each frame's level: flattened to a vote that frames
    // moving beside it bent, a frame with full signal would lose its white.
    const FramesSync sync = SyncOverFrames(PassLines(), phase, frames.size());
    SettleOnReference(frames, noise, whole, (start - phase) / kFrameLines, sync);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int p = phase + kFrameLines * int(f);
        for (int q = 0; q < 16 && p + kWedgeLines * q < Lines; ++q)
            setWedge(p + kWedgeLines * q, frames[f][std::size_t(q)]);
    }
}
