#include "apt/FrameLevel.h"

#include "apt/APT.h"
#include "apt/WedgeReading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace apt {
namespace {

// Wedges 1..15 tell a frame's level; wedge 16 may name another channel
// than the reference's.
constexpr std::size_t kLevelWedges = 15;
// A level that moves across a frame is taken only where its move stands out
// of the fit's own noise by this many standard errors.
constexpr double kTrendStandardErrors = 4;
// A level is taken to move across a frame on its own wedges only where
// white moves by this many times the tolerance: hiss that fades over a
// frame bends its wedges a little too, and at low SNR the noise of a few
// wedges gives moves that stand out of the fit's noise. A smaller move left
// to one level bends the frame's grey scale by a few kelvin where a climb
// ends in it: the frames beside it or the sync tell whether it is one.
constexpr double kLeastMoveOfTolerance = 3;
// A move that stands out of the fit's noise by fewer standard errors than
// this shows nothing, whatever else may confirm it.
constexpr double kLeastSeenStandardErrors = 2;
// A knee whose fit leaves more squares than the best one's by no more than
// this many times the best fit's residual variance fits within the wedges'
// noise: at 12 dB a sink over a frame's last 24 lines fits a knee 60 lines
// early, shallower, about as well.
constexpr double kKneeNoiseVariances = 2;
// A smaller move than this part of the tolerance at white bends the grey
// scale by less than half a kelvin: the frame is at one level whatever the
// frames beside it do. A frame read against itself (the reference) fits a
// move of nothing that stands out of no noise at all.
constexpr double kLeastSmallMoveOfTolerance = 0.5;
// The floor under a move that shifts by more than this many times the
// tolerance moves with the signal: the signal begins or ends there.
constexpr double kFloorMoveOfTolerance = 4;
// A wedge read at less than this part of a frame's level at its centre
// tells too little of the grey scale there.
constexpr double kLeastTellingGain = 0.5;
// A frame's first four wedges are its darkest steps, and its last four a
// PRT, the patch, the back scan and wedge 16, which its level's fit does
// not read: a move over either's lines barely bends that fit, which cannot
// tell a hold over fewer lines than theirs at that end from a move.
constexpr double kUntoldHoldLines = 4 * kWedgeLines;

// The sums over the wedges in use that every move's least-squares fit
// shares: the wedges read (f) against the reference's (r).
struct WedgeSums {
    int count = 0;
    double r = 0, rr = 0, f = 0, rf = 0, ff = 0;
};

WedgeSums SumsOf(const FrameWedges& frame, const FrameWedges& reference, const std::array<bool, 16>& use)
{
    WedgeSums sums;
    for (std::size_t m = 0; m < kLevelWedges; ++m) {
        if (!use[m])
            continue;
        const double r = reference[m], f = frame[m];
        ++sums.count;
        sums.r += r;
        sums.rr += r * r;
        sums.f += f;
        sums.rf += r * f;
        sums.ff += f * f;
    }
    return sums;
}

// The least-squares level that moves across the frame as shape (its knee
// and whether it climbs) gives, fitted to the wedges in use; the sum of the
// squared residuals in squares and, where asked for, the slope's standard
// error in slopeError. False where the wedges in use cannot give one.
bool FitMove(const FrameWedges& frame, const FrameWedges& reference, const std::array<bool, 16>& use,
             const WedgeSums& sums, FrameLevel& level, double& squares, double* slopeError = nullptr)
{
    if (sums.count <= 3)
        return false;
    // frame[m] = offset + gain r + slope s, with r the reference's wedge and
    // s = r times how far the wedge's lines have moved from the centre's.
    const double centre = level.Moved(kFrameCentre);
    double sumS = 0, sumRS = 0, sumSS = 0, sumSF = 0;
    for (std::size_t m = 0; m < kLevelWedges; ++m) {
        if (!use[m])
            continue;
        const double r = reference[m];
        const double shift = (level.MovedOverWedge(m) - centre) * r;
        sumS += shift;
        sumRS += r * shift;
        sumSS += shift * shift;
        sumSF += shift * frame[m];
    }
    const double normal[9] = {double(sums.count), sums.r, sumS, sums.r, sums.rr, sumRS, sumS, sumRS, sumSS};
    double solve[9];
    std::copy(normal, normal + 9, solve);
    double fit[3] = {sums.f, sums.rf, sumSF};
    if (!TAPT::SolveLinear(solve, fit, 3))
        return false;
    level.offset = fit[0];
    level.gain = fit[1];
    level.slope = fit[2];
    // What the fit leaves of the wedges' squares.
    squares = std::max(sums.ff - (fit[0] * sums.f + fit[1] * sums.rf + fit[2] * sumSF), 0.0);
    if (!slopeError)
        return true;
    // The slope's variance: the residuals' variance times the last diagonal
    // element of the inverse of the normal matrix.
    double unit[3] = {0, 0, 1};
    std::copy(normal, normal + 9, solve);
    if (!TAPT::SolveLinear(solve, unit, 3))
        return false;
    *slopeError = std::sqrt(squares / (sums.count - 3) * std::max(unit[2], 0.0));
    return true;
}

// The shapes a level that moves across a frame can take: a climb that
// stops at a knee every kneeStep lines, a sink that starts at one, or a
// move across the whole frame.
std::vector<FrameLevel> MoveShapes(int kneeStep, std::initializer_list<bool> climbs = {true, false})
{
    std::vector<FrameLevel> shapes;
    for (const bool climb : climbs) {
        for (int knee = kneeStep; knee <= kFrameLines; knee += kneeStep) {
            FrameLevel level;
            level.climb = climb;
            // The knee at the frame's far end: a move across the whole frame.
            if (knee == kFrameLines)
                level.knee = climb ? HUGE_VAL : -HUGE_VAL;
            else
                level.knee = climb ? knee : kFrameLines - knee;
            shapes.push_back(level);
        }
    }
    return shapes;
}

// Each of the shapes given that moves over enough of the wedges in use,
// fitted to them, with the squares it leaves.
struct ShapeFit {
    FrameLevel level;
    double squares = 0;
};
std::vector<ShapeFit> FitShapes(const FrameWedges& frame, const FrameWedges& reference,
                                const std::array<bool, 16>& use, const WedgeSums& sums,
                                const std::vector<FrameLevel>& shapes)
{
    std::vector<ShapeFit> fits;
    for (FrameLevel level : shapes) {
        int moving = 0;
        for (std::size_t m = 0; m < kLevelWedges; ++m)
            moving += use[m] ? level.MovingLines(m) : 0;
        if (moving < kLeastMovingWedges * kWedgeLines)
            continue;
        double squares = 0;
        if (FitMove(frame, reference, use, sums, level, squares))
            fits.push_back({level, squares});
    }
    return fits;
}

// The squares a fit may leave and still fit within the wedges' noise.
double SquaresWithinNoise(const std::vector<ShapeFit>& fits, int count)
{
    double least = HUGE_VAL;
    for (const ShapeFit& fit : fits)
        least = std::min(least, fit.squares);
    return least + kKneeNoiseVariances * least / (count - 3);
}

// A move's slope as a part of its level at the frame's moving end (its
// first line for a climb, its last for a sink), which the lines beyond
// that end carry on.
double MoveAtEnd(const FrameLevel& level)
{
    const double atEnd = level.GainAt(level.climb ? 0 : kFrameLines - 1);
    return atEnd > 0 ? level.slope / atEnd : 0;
}

// A move fitted to a few wedges trades its knee for its slope: the chosen
// move's slope error, widened by how far the move at the moving end of any
// knee that fits within the wedges' noise lies from the chosen one's.
double SlopeErrorOverKnees(const std::vector<ShapeFit>& fits, int count, const FrameLevel& chosen,
                           double slopeError)
{
    const double within = SquaresWithinNoise(fits, count), chosenMove = MoveAtEnd(chosen);
    const double atEnd = chosen.GainAt(chosen.climb ? 0 : kFrameLines - 1);
    double spread = 0;
    for (const ShapeFit& fit : fits)
        if (fit.squares <= within)
            spread = std::max(spread, std::fabs(MoveAtEnd(fit.level) - chosenMove) * atEnd);
    return std::hypot(slopeError, spread);
}

// Of the shapes given, the move that fits the wedges in use best, with its
// slope's standard error and, where asked, that error widened over the
// knees the wedges cannot tell apart; false where none can be fitted.
bool FitBestMove(const FrameWedges& frame, const FrameWedges& reference, const std::array<bool, 16>& use,
                 const std::vector<FrameLevel>& shapes, FrameLevel& best, double& slopeError,
                 double* slopeErrorOverKnees = nullptr)
{
    const WedgeSums sums = SumsOf(frame, reference, use);
    const std::vector<ShapeFit> fits = FitShapes(frame, reference, use, sums, shapes);
    if (fits.empty())
        return false;
    best = std::min_element(fits.begin(), fits.end(), [](const ShapeFit& a, const ShapeFit& b) {
               return a.squares < b.squares;
           })->level;
    double squares = 0;
    if (!FitMove(frame, reference, use, sums, best, squares, &slopeError))
        return false;
    if (slopeErrorOverKnees)
        *slopeErrorOverKnees = SlopeErrorOverKnees(fits, sums.count, best, slopeError);
    return true;
}

// Of the shapes given, the move over the fewest lines whose fit leaves no
// more squares than the best fit's plus kKneeNoiseVariances times its
// residual variance, with its slope's standard error widened over those
// knees; false where none can be fitted.
bool FitShortestMove(const FrameWedges& frame, const FrameWedges& reference, const std::array<bool, 16>& use,
                     const std::vector<FrameLevel>& shapes, FrameLevel& shortest)
{
    const WedgeSums sums = SumsOf(frame, reference, use);
    const std::vector<ShapeFit> fits = FitShapes(frame, reference, use, sums, shapes);
    if (fits.empty() || sums.count <= 3)
        return false;
    const double within = SquaresWithinNoise(fits, sums.count);
    double fewestLines = HUGE_VAL;
    for (const ShapeFit& fit : fits) {
        const double movingLines = fit.level.climb ? fit.level.knee : kFrameLines - 1 - fit.level.knee;
        if (fit.squares <= within && movingLines < fewestLines) {
            fewestLines = movingLines;
            shortest = fit.level;
        }
    }
    double squares = 0;
    if (!FitMove(frame, reference, use, sums, shortest, squares, &shortest.slopeError))
        shortest.slopeError = 0;
    else
        shortest.slopeError = SlopeErrorOverKnees(fits, sums.count, shortest, shortest.slopeError);
    return true;
}

// The wedges a level fitted to a frame leaves near enough to fit again: a
// wedge far off was damaged by a drop-out.
std::array<bool, 16> WedgesNear(const FrameWedges& frame, const FrameWedges& reference, const FrameLevel& level,
                                double lineNoise, double tolerance)
{
    std::array<bool, 16> use{};
    const double far = std::max(tolerance * level.gain, kTrendStandardErrors * lineNoise / std::sqrt(kWedgeLines));
    for (std::size_t m = 0; m < kLevelWedges; ++m)
        use[m] = std::fabs(frame[m] - level.Expected(reference, m)) <= far;
    return use;
}

// Whether a value read at gain at tells the grey scale at the level of the
// frame's centre, and what it reads there.
bool TellsAtCentre(const FrameLevel& level, double at) { return at >= kLeastTellingGain * level.gain; }
double FromGainToCentre(const FrameLevel& level, double value, double at)
{
    return level.offset + (value - level.offset) * level.gain / at;
}

}  // namespace

FrameWedges FrameLevel::AtCentre(const FrameWedges& frame, const FrameWedges& reference) const
{
    FrameWedges wedges;
    for (std::size_t m = 0; m < wedges.size(); ++m) {
        const double at = GainOverWedge(m);
        wedges[m] = TellsAtCentre(*this, at) ? FromGainToCentre(*this, frame[m], at) : offset + gain * reference[m];
    }
    return wedges;
}

double FrameLevel::LineAtCentre(double value, double line) const
{
    const double at = GainAt(line);
    return TellsAtCentre(*this, at) ? FromGainToCentre(*this, value, at) : std::nan("");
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

FrameLevel MoveThroughShortHold(const FrameWedges& frame, const FrameWedges& reference, const FrameLevel& level,
                                double lineNoise, double tolerance, bool atPassStart)
{
    const bool towardsPassEnd = atPassStart ? level.slope > 0 : level.slope < 0;
    const double hold = level.HoldLines(!atPassStart);
    if (!towardsPassEnd || level.signalEdge || !(hold > 0 && hold < kUntoldHoldLines))
        return level;
    // A climb (sink) whose knee lies beyond the frame's far end, which the
    // lines beyond the pass's end carry on.
    FrameLevel across;
    across.climb = atPassStart;
    across.knee = atPassStart ? HUGE_VAL : -HUGE_VAL;
    const std::array<bool, 16> use = WedgesNear(frame, reference, level, lineNoise, tolerance);
    double squares = 0;
    if (!FitMove(frame, reference, use, SumsOf(frame, reference, use), across, squares, &across.slopeError))
        return level;
    // No finer than the held move's, whose error was widened over the
    // knees its wedges cannot tell apart.
    across.slopeError = std::max(across.slopeError, level.slopeError);
    return across;
}

FrameLevel HeldBesideUnseenMove(const FrameWedges& frame, const FrameWedges& reference, const FrameLevel& level,
                                double lineNoise, double tolerance, bool atPassStart, double syncKnee)
{
    if (!KneeUnseen(syncKnee, atPassStart) || level.AtOneLevel() || level.signalEdge)
        return level;
    const std::array<bool, 16> use = WedgesNear(frame, reference, level, lineNoise, tolerance);
    const WedgeSums sums = SumsOf(frame, reference, use);
    FrameLevel given = level, held;
    held.climb = atPassStart;
    held.knee = syncKnee;
    // The squares of a fit that a move must leave fewer of than a hold's,
    // by this many of its residual variances, to stand out of the hold.
    const double standOutVariances = kTrendStandardErrors * kTrendStandardErrors;
    double givenSquares = 0, heldSquares = 0;
    if (!FitMove(frame, reference, use, sums, given, givenSquares) ||
        !FitMove(frame, reference, use, sums, held, heldSquares) ||
        heldSquares > givenSquares + standOutVariances * givenSquares / (sums.count - 3))
        return level;
    // The held fit's gain is the level over its hold, the frame's centre
    // among its lines.
    FrameLevel one;
    one.offset = held.offset;
    one.gain = held.gain;
    return one;
}

FrameLevel LevelAcross(const FrameWedges& frame, const FrameWedges& reference, double lineNoise, double tolerance,
                       UntakenMove* untaken)
{
    const FrameLevel one = LevelAgainst(frame, reference);
    std::array<bool, 16> use;
    use.fill(true);
    // Whether the level moves is judged on knees at the wedges' edges: every
    // further knee tried would let noise pass for a move more often.
    static const std::vector<FrameLevel> kWedgeKnees = MoveShapes(kWedgeLines);
    FrameLevel move;
    double slopeError = 0;
    if (!FitBestMove(frame, reference, use, kWedgeKnees, move, slopeError))
        return one;
    // A wedge damaged by a drop-out must not pass for a move of the level:
    // the fit is made again without the wedges it leaves far off.
    use = WedgesNear(frame, reference, move, lineNoise, tolerance);
    if (!FitBestMove(frame, reference, use, kWedgeKnees, move, slopeError))
        return one;
    // A move to no level at all, or one that moves the floor under the
    // signal (a level scales the signal, not the receiver's noise), is a
    // signal that begins or ends in the frame: its one level is the level
    // of none of its lines. A steep climb bends the floor of the frame's one
    // level too: the floor holds where the move's is that of the one level
    // or the reference's.
    const double first = move.GainAt(0), last = move.GainAt(kFrameLines - 1);
    const double floorMoves = std::min(std::fabs(move.offset - one.offset), std::fabs(move.offset));
    const bool floorHolds = first > 0 && last > 0 && floorMoves <= kFloorMoveOfTolerance * tolerance * one.gain;
    // One level explains the frame where the move across it does not stand
    // out of the fit's own noise, or stays small at white; the caller is
    // told of a move the frames beside it or the sync may confirm.
    const double standardErrors = std::fabs(move.slope) / slopeError;
    const double moveAtWhite = std::fabs(first - last) * (reference[7] - reference[8]);
    const bool standsOut = standardErrors > kTrendStandardErrors;
    // Where the level moves, the knee of its shape is found to the line.
    static const std::vector<FrameLevel> kClimbsToTheLine = MoveShapes(1, {true});
    static const std::vector<FrameLevel> kSinksToTheLine = MoveShapes(1, {false});
    const std::vector<FrameLevel>& toTheLine = move.climb ? kClimbsToTheLine : kSinksToTheLine;
    if (!standsOut || !(moveAtWhite > kLeastMoveOfTolerance * tolerance * std::fabs(move.gain))) {
        const bool seen = floorHolds && standardErrors >= kLeastSeenStandardErrors &&
                          moveAtWhite > kLeastSmallMoveOfTolerance * tolerance * std::fabs(move.gain);
        if (untaken && seen) {
            if (!FitShortestMove(frame, reference, use, toTheLine, untaken->level))
                untaken->level = move;
            untaken->standsOut = standsOut;
        }
        return one;
    }
    if (!floorHolds) {
        FrameLevel edge = one;
        edge.signalEdge = true;
        return edge;
    }
    FrameLevel found;
    double slopeErrorOverKnees = 0;
    if (!FitBestMove(frame, reference, use, toTheLine, found, slopeError, &slopeErrorOverKnees))
        return move;
    found.slopeError = slopeErrorOverKnees;
    return found;
}

}  // namespace apt
