// The grey-scale calibration of every line against its frames' wedges, and
// the wedges, space view and channel id of the frame in the middle of the pass.
#include "apt/APT.h"
#include "apt/ChannelVote.h"
#include "apt/GreyScaleRule.h"
#include "apt/MovingLevel.h"
#include "apt/SpaceLevel.h"
#include "apt/SyncLevel.h"
#include "apt/TelemetryFrame.h"
#include "apt/WedgeReading.h"
#include "apt/WedgeReference.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

using namespace apt;

namespace {

// Over a recording's first lines the demodulator settles, and its last
// lines stop short: their sync swings do not follow the receiver's level.
constexpr int kSettlingLines = 32;
// A line of the space view that calibrates darker than this grey sees no space.
constexpr double kLeastSpaceGrey = 50;
// The wedges the thermal calibration reads: the four PRTs and the back-scan.
constexpr int kThermalWedges[] = {9, 10, 11, 12, 14};
int ImageToTelemetryColumn(int imageCol) { return imageCol == 86 ? 995 : 2035; }
int ImageToSpaceColumn(int imageCol) { return imageCol == 86 ? 39 : 1079; }

// The pass's line where the first frame's climb towards the lines before it
// ends (climbs), or the last frame's sink away from those after it begins,
// a frame that starts at frameStart; the frame's edge beside those lines
// where it does not move so.
double KneeLineOfEdgeFrame(const FrameLevel& level, std::size_t frameStart, bool climbs)
{
    if (!level.MovesAtEdge(climbs))
        return double(frameStart) + (climbs ? 0 : kFrameLines - 1);
    return double(frameStart) + Clamp(level.knee, 0, kFrameLines - 1);
}

}  // namespace

int TAPT::CalibrateChannel(int imageCol, bool identifyOnly)
{
    const int tcol = ImageToTelemetryColumn(imageCol);
    const int scol = ImageToSpaceColumn(imageCol);
    std::fill(std::begin(Wedges), std::end(Wedges), 0.0);
    if (Lines < kMinTelemetryLines || !WorkColumn)
        return -1;
    if (FramePhase < 0) {
        const int start = FindTelemetryFrame(tcol, false);
        if (start < 0)
            return -1;
        FramePhase = start % kFrameLines;
    } else {
        FindTelemetryFrame(tcol, true);
    }
    const double* work = WorkColumn.get();

    // One cubic per complete frame. A frame that is no telemetry, or whose
    // wedges give a singular fit, borrows the cubic of the nearest frame
    // fitted. Without enough frames of telemetry for a reference, each frame
    // is fitted as read.
    std::vector<FrameWedges> raws;
    std::vector<double> noise;
    for (int p = FramePhase; p < Lines - kFrameLines; p += kFrameLines) {
        FrameWedges raw;
        for (int m = 0; m < 16; ++m)
            raw[std::size_t(m)] = WedgeOfWork(work, p + kWedgeLines * m, Lines);
        raws.push_back(raw);
        noise.push_back(LineNoise(work + p, kFrameLines));
    }
    const FramesSync sync = SyncOverFrames(PassLines(), FramePhase, raws.size());
    const SettledFrames settled = SettleOnReference(raws, noise, raws.size(), -1, sync);
    const std::vector<bool>& telemetry = settled.telemetry;
    const int frames = static_cast<int>(raws.size());
    std::vector<Cubic>& cubics = frameCubics_;
    cubics.assign(raws.size(), Cubic{});
    // How many first wedges read as black: a gate's cut, or the silence
    // before a pass's signal begins in one frame. A frame that only agrees
    // with the reference is taken to share the fewest of those that read as
    // a grey scale.
    std::vector<std::size_t> atBlack(raws.size(), 9);
    for (int q = 0; q < frames; ++q)
        if (settled.greyScale[q])
            atBlack[q] = WedgesAtBlack(raws[q], noise[q]);
    const std::size_t fewestAtBlack = *std::min_element(atBlack.begin(), atBlack.end());
    for (int q = 0; q < frames; ++q)
        if (!settled.greyScale[q])
            atBlack[q] = fewestAtBlack;
    // The frames that name the channel: those that read as a grey scale and
    // show the most of it, each with wedge 16 as it reads; of them, those at
    // one level where there are such. A frame that seems to move can be one
    // that a signal leaves or reaches, its wedge 16 in the hiss.
    std::vector<bool> voting(raws.size(), false);
    for (int q = 0; q < frames; ++q)
        voting[q] = settled.greyScale[q] && atBlack[q] == fewestAtBlack;
    std::vector<bool> votingAtOneLevel = voting;
    for (int q = 0; q < frames && settled.hasReference; ++q)
        votingAtOneLevel[q] = voting[q] && settled.levels[q].slope == 0;
    if (std::find(votingAtOneLevel.begin(), votingAtOneLevel.end(), true) != votingAtOneLevel.end())
        voting = votingAtOneLevel;
    const int votedId = settled.hasReference
                            ? VoteChannel(raws, settled.levels, settled.reference, voting, FramePhase, Lines)
                            : -1;
    // A frame whose level moves across it is fitted at the level of its
    // centre, where its cubic holds: its wedges were read at others.
    const std::vector<FrameWedges> asRead = raws;  // the edge frames' moves are refitted on these below
    for (int q = 0; q < frames && settled.hasReference; ++q)
        if (settled.greyScale[q] && settled.levels[q].slope != 0)
            raws[q] = settled.levels[q].AtCentre(raws[q], settled.reference);
    std::vector<bool> fitted(raws.size(), false);
    for (int q = 0; q < frames; ++q)
        fitted[q] = telemetry[q] && FitWedgeCubic(raws[q].data(), cubics[q]);
    // The frame nearest to q (of two, the earlier) of those eligible, -1 with none.
    auto nearest = [&](int q, const std::function<bool(int)>& eligible) {
        int best = -1;
        for (int r = 0; r < frames; ++r)
            if (eligible(r) && (best < 0 || std::abs(r - q) < std::abs(best - q)))
                best = r;
        return best;
    };
    auto isFitted = [&](int r) { return bool(fitted[r]); };
    if (nearest(0, isFitted) < 0)
        return -1;  // no frame reads as telemetry (noise) or none could be fitted
    for (int q = 0; q < frames; ++q)
        if (!fitted[q])
            cubics[q] = cubics[nearest(q, isFitted)];

    // The frame in the middle of the pass gives space (and, without a
    // reference, the thermal wedges and the channel); where it is no
    // telemetry, the fitted frame nearest to it. Of the frames that read as
    // a grey scale, only those that show the most of it: the silence before
    // a pass's signal begins can take the darkest wedges of one. Of those,
    // the nearest at one level where there is one: a moving frame's wedges
    // were read at levels its fitted move only comes near, and what it gives
    // calibrates every line of the pass. Without frames enough for a
    // reference, a frame is at one level where its sync holds: on a short
    // pass the middle frame can be one whose second half the hiss of its end
    // takes.
    int id = -1;
    if (Lines / 256 < frames) {
        auto showsMost = [&](int r) { return fitted[r] && settled.greyScale[r] && atBlack[r] == fewestAtBlack; };
        auto atOneLevel = [&](int r) {
            return settled.hasReference ? settled.levels[std::size_t(r)].AtOneLevel() : bool(sync.holds[std::size_t(r)]);
        };
        int middle = nearest(Lines / 256, [&](int r) { return showsMost(r) && atOneLevel(r); });
        if (middle < 0)
            middle = nearest(Lines / 256, showsMost);
        if (middle < 0)
            middle = nearest(Lines / 256, isFitted);
        const auto& raw = raws[middle];
        const Cubic& cubic = cubics[middle];
        for (int m = 0; m < 16; ++m)
            Wedges[m] = EvalCubic(cubic, raw[m]);
        // The PRTs and the back-scan hold over a pass: with a reference they
        // are its wedges, the vote of the frames at their levels, read on its
        // own grey scale. One frame's carry its noise, and on a short pass
        // whose level climbs and sinks they can lie in a move a few per cent
        // deep that its fit took for one level.
        Cubic votedCubic;
        const bool voted = settled.hasReference && FitWedgeCubic(settled.reference.data(), votedCubic);
        const FrameWedges& thermalRaw = voted ? settled.reference : raw;
        for (const int m : kThermalWedges)
            Wedges[m] = EvalCubic(voted ? votedCubic : cubic, thermalRaw[m]);
        // A PRT or back-scan wedge that reads as black (cut by a gate, or
        // read after the pass's signal ended) tells no temperature (NaN),
        // and no thermal calibration holds.
        for (const int m : kThermalWedges)
            if (thermalRaw[m] <= thermalRaw[8] + AlikeWithin(thermalRaw, noise[middle]))
                Wedges[m] = std::nan("");
        // Without frames enough for a reference, the middle frame names the channel.
        id = settled.hasReference ? votedId : NamedByWedge16(raw);
        if (!identifyOnly) {
            // Space is read from the frame's lines that see it: those that
            // calibrate brighter than 50, each brought to the level of the
            // frame's centre, where its cubic holds, as its wedges were. As
            // they stand, the lines of a frame whose level sinks across it
            // see space darker towards its end, and every temperature of the
            // pass would read too cold. A line at too low a level to tell is
            // left out. Without such a line, space is unknown (NaN) and no
            // thermal calibration holds.
            const FrameLevel level = settled.hasReference ? settled.levels[std::size_t(middle)] : FrameLevel{};
            const int p = FramePhase + kFrameLines * middle;
            std::vector<double> spaceLines;
            for (int i = p; i < p + kFrameLines && i < Lines; ++i) {
                const double* values = LineStore[i].get();
                if (!values)
                    continue;
                double lineSum = 0;
                for (int w = scol + 3; w <= scol + 42; ++w)
                    lineSum += values[w];
                const double space = level.LineAtCentre(lineSum / 40, i - p);
                if (!std::isnan(space) && EvalCubic(cubic, space) > kLeastSpaceGrey)
                    spaceLines.push_back(space);
            }
            SpaceMean = spaceLines.empty()
                            ? std::nan("")
                            : EvalCubic(cubic, MeanNearMedian(spaceLines.data(), spaceLines.data() + spaceLines.size()));
        }
    }
    if (identifyOnly)
        return id;

    // Each line's cubic moves linearly from one frame's centre to the next;
    // lines before the first frame use the first, lines after the last the
    // last. A frame whose level moves across it reads its own lines on its
    // own cubic, each at the line's own level.
    std::vector<bool> measured(raws.size(), false);
    for (int q = 0; q < frames; ++q)
        measured[q] = fitted[q] && settled.greyScale[q];
    // The first frame's climb from a short hold at its start, and the last
    // one's sink to one at its end, are moves across those frames, which the
    // lines beyond carry on.
    std::vector<FrameLevel> levels = settled.hasReference ? settled.levels : std::vector<FrameLevel>(raws.size());
    if (settled.hasReference)
        MoveEndsThroughShortHolds(levels, asRead, settled.reference, measured, noise);
    // The lines before the first frame and after the last, where the sync
    // shows the level climbing to it or sinking from it; the level the
    // frame's first (last) half holds tells where that stops. The sync of
    // the recording's first and last lines moves as the demodulator settles
    // and stops: it tells nothing. The lines of each frame whose sync
    // climbs to the full level of the frame beside it or sinks from it. And
    // the move of the lines before the first frame and after the last, which
    // that frame's own move, carried on over them, is weighed with.
    SyncRamps ramps;
    if (settled.hasReference) {
        const auto phase = std::size_t(FramePhase), afterLast = std::size_t(FramePhase + kFrameLines * frames);
        const auto half = std::size_t(kFrameLines / 2), settling = std::size_t(kSettlingLines);
        ramps.before = SyncRampOver(PassLines(), std::min(settling, phase), phase, phase + half, true);
        ramps.after = SyncRampOver(PassLines(), afterLast - half, afterLast,
                                   std::max(std::size_t(Lines) - settling, afterLast), false);
        ramps.withinFrames = SyncRampsWithinFrames(sync);
        // An edge frame whose level moves only over lines its wedges cannot
        // show that move over holds its level up to where the sync moves it.
        HoldEndsBesideUnseenMoves(levels, asRead, settled.reference, measured, noise, ramps, FramePhase);
        ramps.toFirst = SyncTrendToEdge(PassLines(), std::min(settling, phase), phase, phase, true,
                                        KneeLineOfEdgeFrame(levels.front(), phase, true));
        ramps.fromLast = SyncTrendToEdge(PassLines(), afterLast, afterLast,
                                         std::max(std::size_t(Lines) - settling, afterLast), false,
                                         KneeLineOfEdgeFrame(levels.back(), afterLast - kFrameLines, false));
    }
    // Beyond the edge frames hiss fading in at AOS (rising at LOS) bends the
    // sync's square wave and the edge frame's wedges as the level moving
    // would. Where they read a move there, or the space views show one that
    // hiss alone does not make, the lines beyond take their level from the
    // views, which hiss bends far less.
    const int pastLast = FramePhase + kFrameLines * frames;
    SpaceBeyondEdge spaceBefore, spaceAfter;
    if (settled.hasReference && !spaceViews_.a.empty()) {
        if (measured.front())
            spaceBefore = SpaceBeyond(spaceViews_, levels.front(), settled.reference, FramePhase, true);
        if (measured.back())
            spaceAfter = SpaceBeyond(spaceViews_, levels.back(), settled.reference, pastLast - kFrameLines, false);
    }
    // The same hiss bends the wedges of the frames between a pass's edge and
    // the frame at full level nearest it: a line of those is read at its
    // views' level against that frame's, where it stands out of their noise
    // from the level its own frame gives it. So is a line of an edge frame
    // at full level whose views read it lower, where the signal begins or
    // ends within it.
    FullLevelFrames full;
    std::vector<SpacePair> fullViews(static_cast<std::size_t>(frames));
    if (settled.hasReference && !spaceViews_.a.empty()) {
        full = FramesAtFullLevel(levels, measured);
        for (const int q : {full.first, full.last, full.afterFirst, full.beforeLast})
            if (q >= 0)
                fullViews[std::size_t(q)] = SpaceAtCentre(spaceViews_, levels[std::size_t(q)], settled.reference,
                                                          FramePhase + kFrameLines * q);
    }
    for (int i = 0; i < Lines; ++i) {
        double* values = LineStore[i].get();
        if (!values)
            continue;
        LineCalibration how = CalibrationOfLine(i, FramePhase, levels, measured, ramps);
        const bool before = i < FramePhase;
        const SpaceBeyondEdge* beyond = before ? &spaceBefore : i >= pastLast ? &spaceAfter : nullptr;
        if (beyond && beyond->centre.Known() && (how.atLevel || beyond->moves)) {
            const int q = before ? 0 : frames - 1;
            how = AtSpaceLevel(spaceViews_, i, q, levels[std::size_t(q)], beyond->centre, how);
        }
        const int own = before || i >= pastLast ? -1 : (i - FramePhase) / kFrameLines;
        const int q = own >= 0 && measured[std::size_t(own)] ? full.ViewsFrameFor(own, frames) : -1;
        if (q >= 0 && fullViews[std::size_t(q)].Known()) {
            const double ownGain = levels[std::size_t(own)].GainAt(i - FramePhase - kFrameLines * own);
            const SpacePair& views = fullViews[std::size_t(q)];
            how = full.AtFull(own)
                      ? AtSpaceLevelWithinFullFrame(spaceViews_, i, q, levels[std::size_t(q)], views, ownGain, how)
                      : AtSpaceLevelWithinFrame(spaceViews_, i, q, levels[std::size_t(q)], views, ownGain, how);
        }
        // A line at a level of its own is read on each frame's cubic as it
        // would read at that frame's level.
        auto onFrame = [&](int q, double v) {
            if (!how.atLevel)
                return EvalCubic(cubics[q], v);
            const FrameLevel& level = levels[std::size_t(q)];
            return EvalCubic(cubics[q], level.offset + (v - how.offset) * level.gain / how.gain);
        };
        for (int w = scol; w < scol + 1001; ++w) {
            double v = onFrame(how.a, values[w]);
            if (how.b >= 0)
                v = how.weightA * v + (1 - how.weightA) * onFrame(how.b, values[w]);
            values[w] = Clamp(v, 0, 255);
        }
    }
    return id;
}

void TAPT::Calibrate()
{
    if (Flags & (aptCalibrated | aptNoTelemetry))
        return;
    KeepRawMicros();  // the raw lines change in place below
    Flags &= ~(aptNoTelemetry | aptThermalValid);
    ChannelA = ChannelB = avhrrNone;
    if (!WorkColumn && Lines > 0) {
        WorkColumn.reset(new (std::nothrow) double[Lines]());
        if (!WorkColumn) {
            StopFlags |= aptStopNoMemory;
            return;
        }
    }
    spaceViews_ = SpaceViewsOf(PassLines());
    IdentifyChannelA(false);
    IdentifyChannelB(false);
    spaceViews_ = {};
    SetupThermal();
    WorkColumn.reset();
    if (!IsChannelPairValid(false))
        Flags |= aptNoTelemetry;
    Flags |= aptCalibrated;
}
