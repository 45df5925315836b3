#include "apt/SyncLevel.h"

#include "apt/FrameLevel.h"
#include "apt/TelemetryFrame.h"
#include "apt/WedgeReading.h"

#include <algorithm>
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
// The knees a climb to the first frame or a sink from the last is fitted at
// lie this many lines apart.
constexpr double kRampKneeStep = 4;
// A knee whose fit leaves no more squares than the best one's plus this
// many times its residual variance fits within the swings' noise.
constexpr double kRampKneeNoiseVariances = 2;
// The sync swings are read in runs of this many lines, a wedge's.
constexpr auto kRampBlockLines = std::size_t(kWedgeLines);
// A climb or sink over fewer lines than three wedges', or by less than
// this part of the level, is no move of the receiver's level: a recording
// clipped at its top, or one whose last lines stop short, moves the swings
// of a run or two of lines by 3 %.
constexpr double kLeastRampLines = 24;
constexpr double kLeastRampPart = 0.06;
// Nor is one that moves the swing by fewer words than this: a quiet
// recording's swing of a dozen words steps by one between runs of lines.
constexpr double kLeastRampSwing = 3;
// The lines of an edge frame that move with those beyond it stop this many
// lines, a wedge's, short of the knee its wedges fit.
constexpr double kKneeMarginLines = kWedgeLines;
// A straight line through the swings of fewer runs of lines than this
// gives no measure of its own noise: three runs in a line by chance claim
// a precision many times too fine.
constexpr std::size_t kLeastTrendRuns = 6;
// Without its outermost run of lines a climb or sink must still stand out
// by this many standard errors: a short climb at AOS, its first lines left
// out as the demodulator settles, keeps only a few runs.
constexpr double kWithoutOutermostStandardErrors = 2;
// A climb or sink of the swing whose low words move against its high ones
// by this many standard errors is hiss, not the receiver's level.
constexpr double kLowsAgainstStandardErrors = 2;

// A climb to a knee (or a sink from it) fitted to values ys at lines xs:
// y = held + b u, with u how far a line lies from the knee on the moving
// side; the squares it leaves and b's standard error. False where the
// lines give no such fit.
struct KneeFit {
    double knee = 0, squares = 0, held = 0, b = 0, bError = 0;
};
bool FitKnee(const std::vector<double>& xs, const std::vector<double>& ys, bool climbs, double knee, KneeFit& fit)
{
    if (xs.size() < 3)
        return false;
    const double n = double(xs.size());
    EndRamp ramp;
    ramp.climb = climbs;
    ramp.knee = knee;
    ramp.perLine = 1;
    double meanU = 0, meanY = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        meanU += (ramp.At(xs[i]) - 1) / n;
        meanY += ys[i] / n;
    }
    double suu = 0, suy = 0, syy = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const double u = ramp.At(xs[i]) - 1 - meanU;
        suu += u * u;
        suy += u * (ys[i] - meanY);
        syy += (ys[i] - meanY) * (ys[i] - meanY);
    }
    if (!(suu > 0))
        return false;
    fit.knee = knee;
    fit.squares = std::max(syy - suy * suy / suu, 0.0);
    fit.b = suy / suu;
    fit.held = meanY - fit.b * meanU;
    fit.bError = std::sqrt(fit.squares / (n - 2) / suu);
    return true;
}

// The squares a knee's fit to n swings may leave and still fit within their
// noise, where the best knee's leaves leastSquares.
double SquaresWithinNoise(double leastSquares, double n)
{
    return leastSquares + kRampKneeNoiseVariances * leastSquares / (n - 2);
}

// Of the knees every kRampKneeStep lines from `from` to `to` fitted to the
// values, those that fit within their noise, the one that leaves the most
// lines at the level held, as on the wedges. False where none fits.
bool FitKneeHoldingMost(const std::vector<double>& xs, const std::vector<double>& ys, bool climbs, double from,
                        double to, KneeFit& chosen)
{
    const double n = double(xs.size());
    std::vector<KneeFit> fits;
    for (double knee = from; knee <= to && n > 3; knee += kRampKneeStep) {
        KneeFit fit;
        if (FitKnee(xs, ys, climbs, knee, fit))
            fits.push_back(fit);
    }
    if (fits.empty())
        return false;
    double leastSquares = HUGE_VAL;
    for (const KneeFit& fit : fits)
        leastSquares = std::min(leastSquares, fit.squares);
    const double within = SquaresWithinNoise(leastSquares, n);
    const KneeFit* holdingMost = nullptr;
    for (const KneeFit& fit : fits)
        if (fit.squares <= within &&
            (!holdingMost || (climbs ? fit.knee < holdingMost->knee : fit.knee > holdingMost->knee)))
            holdingMost = &fit;
    chosen = *holdingMost;
    return true;
}

// The medians of sync A's high words and of its low words at the start of
// a line. Four words a cycle: two high, two low. The image build clamps
// the words to the grey scale: so are they here, that a line reads alike
// before and after it, and the medians keep clear of the cut tails.
struct SyncWords {
    double high, low;
};
SyncWords SyncWordsOf(const double* line)
{
    double high[14], low[14];
    auto word = [&](int w) { return Clamp(line[w], 0, 255); };
    for (int k = 0; k < 7; ++k) {
        high[2 * k] = word(4 + 4 * k);
        high[2 * k + 1] = word(5 + 4 * k);
        low[2 * k] = word(2 + 4 * k);
        low[2 * k + 1] = word(3 + 4 * k);
    }
    return {Median(high, high + 14), Median(low, low + 14)};
}

// The swings ys of the lines stored (not null) and their indices xs.
void SwingsOver(const std::vector<const double*>& lines, std::vector<double>& xs, std::vector<double>& ys)
{
    xs.clear();
    ys.clear();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]) {
            xs.push_back(double(i));
            ys.push_back(SyncSwing(lines[i]));
        }
    }
}

// The median swing of each run of kRampBlockLines lines over [first, last)
// with most of them stored, at their mean line (xs), and of its low words:
// a line the demodulator lost or has not yet settled on (a recording's
// first) bends no fit.
void RunSwings(const std::vector<const double*>& passLines, std::size_t first, std::size_t last,
               std::vector<double>& xs, std::vector<double>& ys, std::vector<double>& lows)
{
    for (std::size_t run = first; run < last; run += kRampBlockLines) {
        std::vector<double> swings, runLows;
        double lineSum = 0;
        for (std::size_t i = run; i < run + kRampBlockLines && i < last && i < passLines.size(); ++i) {
            if (passLines[i]) {
                const SyncWords words = SyncWordsOf(passLines[i]);
                swings.push_back(words.high - words.low);
                runLows.push_back(words.low);
                lineSum += double(i);
            }
        }
        if (2 * swings.size() > kRampBlockLines) {
            xs.push_back(lineSum / double(swings.size()));
            ys.push_back(Median(swings.data(), swings.data() + swings.size()));
            lows.push_back(Median(runLows.data(), runLows.data() + runLows.size()));
        }
    }
}

// The receiver's level scales the sync's low words with its high ones.
// Hiss in its band lifts the low words' envelope more than the high ones',
// and the swing shrinks: as an FM receiver's hiss falls at AOS the swing
// climbs while the low words sink, and its level holds. Whether the low
// words move against the swing's move b so, fitted with the knee given.
bool LowsMoveAgainst(const std::vector<double>& xs, const std::vector<double>& lows, bool climbs, double knee,
                     double b)
{
    KneeFit low;
    return FitKnee(xs, lows, climbs, knee, low) && low.b * b < 0 &&
           std::fabs(low.b) > kLowsAgainstStandardErrors * low.bError;
}

// The climb (sink) over the swings xs, ys with the knee that holds the most
// lines of those every kRampKneeStep lines from `from` to `to` that fit
// within their noise, and whether it moves the level over the lines
// [first, last) beyond the frame.
EndRamp RampWithKneeIn(const std::vector<double>& xs, const std::vector<double>& ys,
                       const std::vector<double>& lows, double first, double last, bool climbs, double from,
                       double to)
{
    KneeFit chosen;
    if (!FitKneeHoldingMost(xs, ys, climbs, from, to, chosen) || !(chosen.held > 0))
        return EndRamp{};
    const double b = chosen.b;
    EndRamp best;
    best.climb = climbs;
    best.knee = chosen.knee;
    best.perLine = b / chosen.held;
    // How far the level moves over the lines beyond the frame.
    const double beyond = climbs ? 1 - best.At(first) : 1 - best.At(last - 1);
    best.moves = beyond > kLeastRampPart && beyond * chosen.held > kLeastRampSwing && (climbs ? b > 0 : b < 0) &&
                 std::fabs(b) > kSyncMoveStandardErrors * chosen.bError;
    // A climb or sink is one of the level only where it stands out without
    // its outermost run of lines too: one run the noise took low is none.
    if (best.moves) {
        const auto innerFirst = std::ptrdiff_t(climbs ? 1 : 0);
        const auto innerEnd = std::ptrdiff_t(xs.size()) - (climbs ? 0 : 1);
        const std::vector<double> innerXs(xs.begin() + innerFirst, xs.begin() + innerEnd);
        const std::vector<double> innerYs(ys.begin() + innerFirst, ys.begin() + innerEnd);
        KneeFit inner;
        best.moves = FitKnee(innerXs, innerYs, climbs, best.knee, inner) && inner.b * b > 0 &&
                     std::fabs(inner.b) > kWithoutOutermostStandardErrors * inner.bError;
    }
    if (best.moves && LowsMoveAgainst(xs, lows, climbs, best.knee, b))
        best.moves = false;
    return best;
}

// A move fitted to the swings with its knee at knee, as a part of the
// level at edgeLine a line, and the squares it leaves.
struct EdgeFit {
    bool fits = false;
    double knee = 0, b = 0, squares = 0, perLine = 0, perLineError = 0;
};
EdgeFit FitToEdge(const std::vector<double>& xs, const std::vector<double>& ys, bool climbs, double knee,
                  double edgeLine)
{
    KneeFit fit;
    EdgeFit edge;
    if (!FitKnee(xs, ys, climbs, knee, fit))
        return edge;
    const double atEdge = fit.held + fit.b * (edgeLine - knee);
    if (!(atEdge > 0))
        return edge;
    edge = {true, knee, fit.b, fit.squares, fit.b / atEdge, fit.bError / atEdge};
    return edge;
}

// What a move fitted to the edge tells, unless hiss moves the low words
// against it.
EdgeTrend TrendOf(const EdgeFit& fit, const std::vector<double>& xs, const std::vector<double>& lows, bool climbs)
{
    EdgeTrend trend;
    trend.perLine = fit.perLine;
    trend.perLineError = fit.perLineError;
    trend.tells = trend.perLineError > 0 && !LowsMoveAgainst(xs, lows, climbs, fit.knee, fit.b);
    return trend;
}

}  // namespace

double SyncSwing(const double* line)
{
    const SyncWords words = SyncWordsOf(line);
    return words.high - words.low;
}

SyncTrend SyncTrendOver(const std::vector<const double*>& lines)
{
    std::vector<double> xs, ys;
    SwingsOver(lines, xs, ys);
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
    std::vector<double> xs, ys, wedge;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t first = std::size_t(phase) + kFrameLines * f;
        for (std::size_t i = 0; i < frameLines.size(); ++i)
            frameLines[i] = first + i < passLines.size() ? passLines[first + i] : nullptr;
        SwingsOver(frameLines, xs, ys);
        const SyncTrend trend = TrendThrough(xs, ys, kFrameLines - 1);
        sync.trends.push_back(trend);
        std::array<double, 16>& swings = sync.wedgeSwings.emplace_back();
        for (std::size_t m = 0; m < swings.size(); ++m) {
            wedge.clear();
            for (std::size_t k = 0; k < xs.size(); ++k)
                if (std::size_t(xs[k]) / kWedgeLines == m)
                    wedge.push_back(ys[k]);
            swings[m] = wedge.empty() ? 0 : Median(wedge.data(), wedge.data() + wedge.size());
        }
        sync.holds.push_back(std::fabs(trend.move) < kSyncHoldsPart);
        sync.moves.push_back(std::fabs(trend.move) > kSyncHoldsPart &&
                             std::fabs(trend.move) > kSyncMoveStandardErrors * trend.standardError);
    }
    return sync;
}

std::vector<EndRamp> SyncRampsWithinFrames(const FramesSync& sync)
{
    const std::size_t frames = std::min({sync.holds.size(), sync.moves.size(), sync.wedgeSwings.size()});
    std::vector<EndRamp> ramps(frames);
    std::vector<double> xs, ys;
    for (std::size_t f = 0; f < frames; ++f) {
        for (const bool climbs : {true, false}) {
            const std::size_t beside = climbs ? f + 1 : f - 1;
            if (ramps[f].moves || !sync.moves[f] || beside >= frames || !sync.holds[beside])
                continue;
            // The two frames' wedge swings on lines counted from the first
            // of them: the frame's own are its second's, a sink's.
            const std::size_t first = std::min(f, beside);
            xs.clear();
            ys.clear();
            for (const std::size_t g : {first, first + 1})
                for (std::size_t m = 0; m < 16; ++m)
                    if (sync.wedgeSwings[g][m] > 0) {
                        xs.push_back(WedgeCentre(m) + double(kFrameLines * (g - first)));
                        ys.push_back(sync.wedgeSwings[g][m]);
                    }
            // Knees from a climb over the frame's first wedge (a sink over
            // its last) to one over the whole frame, which holds none of
            // its lines.
            const double own = climbs ? 0 : kFrameLines;
            const double from = own + (climbs ? kWedgeLines : 0), to = own + kFrameLines - (climbs ? 0 : kWedgeLines);
            KneeFit chosen;
            if (!FitKneeHoldingMost(xs, ys, climbs, from, to, chosen) ||
                !(chosen.held > 0) || !(climbs ? chosen.b > 0 : chosen.b < 0) ||
                !(std::fabs(chosen.b) > kSyncMoveStandardErrors * chosen.bError))
                continue;
            ramps[f] = {true, climbs, chosen.knee - own, chosen.b / chosen.held};
        }
    }
    return ramps;
}

EndRamp SyncRampOver(const std::vector<const double*>& passLines, std::size_t first, std::size_t edge,
                     std::size_t last, bool climbs)
{
    std::vector<double> xs, ys, lows;
    RunSwings(passLines, first, last, xs, ys, lows);
    const double from = climbs ? double(first) + kLeastRampLines : double(edge) - 1;
    const double to = climbs ? double(edge) : double(last) - kLeastRampLines;
    // A climb that ends within the frame's lines that its wedges cannot
    // show it over (a sink that starts within them) moves them too, and one
    // that ends a little further in, fitted to a knee at the frame's edge,
    // reads too shallow. A sink's knees there are counted from `from`, on
    // the lines of those beyond the frame.
    const double within = climbs ? kUnseenClimbLines : kRampKneeStep * std::ceil(kUnseenSinkLines / kRampKneeStep);
    const EndRamp intoFrame = RampWithKneeIn(xs, ys, lows, double(first), double(last), climbs,
                                             climbs ? from : from - within, climbs ? to + within : to);
    if (intoFrame.moves)
        return intoFrame;
    // Where the frame's lines, hiss fading over them, fit a knee that the
    // low words tell from the level, the knees beyond it alone may still.
    return RampWithKneeIn(xs, ys, lows, double(first), double(last), climbs, from, to);
}

EdgeTrend SyncTrendToEdge(const std::vector<const double*>& passLines, std::size_t first, std::size_t edge,
                          std::size_t last, bool climbs, double kneeLine)
{
    // The edge frame's own lines a wedge short of its knee move with those
    // beyond it; a knee fitted a few lines late must not bend the line
    // through them with lines that hold.
    const double upTo = std::max(double(edge), kneeLine - kKneeMarginLines);
    const double from = std::min(double(edge), kneeLine + 1 + kKneeMarginLines);
    std::vector<double> xs, ys, lows;
    RunSwings(passLines, climbs ? first : std::size_t(from), climbs ? std::size_t(upTo) : last, xs, ys, lows);
    const double edgeLine = climbs ? double(edge) : double(edge) - 1;
    if (xs.size() >= kLeastTrendRuns) {
        const EdgeFit fit = FitToEdge(xs, ys, climbs, kneeLine, edgeLine);
        return fit.fits ? TrendOf(fit, xs, lows, climbs) : EdgeTrend{};
    }
    // Too few runs short of the knee to measure their own noise (a
    // recording's first lines left out as the demodulator settles): the
    // frame's lines on to its centre, which hold beyond the knee, are fitted
    // with them. Fitted to a knee a few lines early the move reads steep:
    // of the knees within a wedge's lines of the wedges' one, the swings'
    // best fit is taken, its error widened over those that fit as well
    // within their noise.
    xs.clear();
    ys.clear();
    lows.clear();
    const std::size_t half = kFrameLines / 2;
    RunSwings(passLines, climbs ? first : edge - std::min(edge, half), climbs ? edge + half : last, xs, ys, lows);
    if (xs.size() < kLeastTrendRuns)
        return EdgeTrend{};
    std::vector<EdgeFit> fits;
    for (double knee = kneeLine - kKneeMarginLines; knee <= kneeLine + kKneeMarginLines; knee += kRampKneeStep)
        if (climbs ? knee >= edgeLine : knee <= edgeLine)
            if (const EdgeFit fit = FitToEdge(xs, ys, climbs, knee, edgeLine); fit.fits)
                fits.push_back(fit);
    if (fits.empty())
        return EdgeTrend{};
    EdgeFit best = *std::min_element(fits.begin(), fits.end(),
                                     [](const EdgeFit& a, const EdgeFit& b) { return a.squares < b.squares; });
    const double within = SquaresWithinNoise(best.squares, double(xs.size()));
    double spread = 0;
    for (const EdgeFit& fit : fits)
        if (fit.squares <= within)
            spread = std::max(spread, std::fabs(fit.perLine - best.perLine));
    best.perLineError = std::hypot(best.perLineError, spread);
    return TrendOf(best, xs, lows, climbs);
}

}  // namespace apt
