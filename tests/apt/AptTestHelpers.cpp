/*
 * Builds synthetic APT passes for the decoder tests and measures how far a decoded TAPT strays
 * from them. CalibratedPass fills channel B with words from a forward model of channel 4
 * calibration, so calibrating them back should give SceneKelvin of each word. MeanTemperatureError
 * and MedianLevelError score the decoded result against that scene. WritePass turns a spec into a
 * WAV that DecodeFile feeds through the engine row by row, while FillLines skips modulation and
 * writes gain-curved words straight into the line store.
 */
#include "AptTestHelpers.h"

#include "support/TestEnv.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <libdeflate.h>

namespace apttest {
namespace {

// The receiver's bend of the grey scale that calibration has to undo.
double Gain(double v) { return 6 + 0.8 * v + 0.0004 * v * v; }

// NOAA 18 channel 4 as the NOAA KLM User's Guide describes its calibration,
// run forwards: a scene temperature to the calibrated 8-bit APT value.
struct Noaa18Channel4 {
    const double c1 = 1.1910427e-05, c2 = 1.4387752;
    const double v = 928.146, a = 0.436645, b = 0.998607;
    const double ns = -5.53, b0 = 5.82, b1 = -0.11069, b2 = 0.00052337;
    const double prt[4][3] = {{276.601, 0.0509, 1.657e-06}, {276.683, 0.05101, 1.482e-06},
                              {276.565, 0.05117, 1.313e-06}, {276.615, 0.05103, 1.484e-06}};
    // Counts are the 8-bit wedge values times 4, and ValueOf divides by 4 to come back to that
    // scale.
    double spaceCount, blackbodyCount, blackbodyRadiance;

    Noaa18Channel4(double prtWedge, double backScanWedge, double spaceWedge)
        : spaceCount(spaceWedge * 4), blackbodyCount(backScanWedge * 4)
    {
        double sum = 0;
        // The four rows of prt each give a quadratic in the count, and their mean is corrected by
        // a and b and then passed through Planck.
        for (const auto& d : prt)
            sum += d[0] + d[1] * prtWedge * 4 + d[2] * prtWedge * 4 * prtWedge * 4;
        blackbodyRadiance = Planck(a + b * sum / 4);
    }
    double Planck(double kelvin) const { return c1 * v * v * v / (std::exp(c2 * v / kelvin) - 1); }
    double ValueOf(double kelvin) const
    {
        const double measured = Planck(a + b * kelvin);
        // measured = linear + b0 + b1 linear + b2 linear^2
        const double p = 1 + b1, q = b0 - measured;
        // This is the positive root of b2·x² + (1+b1)·x + (b0 − measured) = 0, which runs the
        // nonlinearity correction backwards.
        const double linear = (-p + std::sqrt(p * p - 4 * b2 * q)) / (2 * b2);
        // This inverts a straight line through the space point (ns at spaceCount) and the
        // blackbody point: linear = ns gives spaceCount, and linear = blackbodyRadiance gives
        // blackbodyCount.
        const double count = spaceCount - (linear - ns) * (spaceCount - blackbodyCount) / (blackbodyRadiance - ns);
        return count / 4;
    }
};

}  // namespace

// Word 0 gives 230 K, word 454 gives 265 K and word 908 gives 300 K.
double SceneKelvin(int word) { return 230 + 70.0 * word / 908; }

double MeanTemperatureError(const TAPT& apt, int from, int to)
{
    double error = 0;
    int count = 0;
    for (int row = from; row < to; row += 2) {
        for (int word = 20; word < 890; word += 5) {
            double grey, kelvin;
            // Index 1126 + word is where these tests read channel B's word; the loops sample every
            // other row and every fifth word from 20 to 885.
            apt.GetTemperature(row, 1126 + word, grey, kelvin);
            error += kelvin - SceneKelvin(word);
            ++count;
        }
    }
    // When from >= to, count stays 0 and this is 0.0/0, which is NaN.
    return error / count;
}

double MedianLevelError(const TAPT& apt, int from, int to)
{
    const aptgen::PassSpec spec = CalibratedPass(1);
    std::vector<double> greys;
    for (int row = from; row < to; ++row) {
        const double* line = apt.LineStore[row].get();
        for (int word = 20; line && word < 890; word += 5)
            greys.push_back(line[1126 + word] - spec.videoB(row, word));
    }
    if (greys.empty())
        return std::nan("");
    // For an even count this picks the upper of the two middle values.
    std::nth_element(greys.begin(), greys.begin() + greys.size() / 2, greys.end());
    // Channel 4's grey falls as the scene warms.
    const double kelvinPerGrey = (SceneKelvin(908) - SceneKelvin(0)) / (spec.videoB(0, 0) - spec.videoB(0, 908));
    return -greys[greys.size() / 2] * kelvinPerGrey;
}

aptgen::PassSpec CalibratedPass(int lines)
{
    aptgen::PassSpec spec;
    spec.lines = lines;
    spec.frameOffset = 37;
    spec.gain = Gain;
    // Being static, it is built once from the first call's default telemetry and shared by every
    // later pass.
    static const Noaa18Channel4 thermal(spec.prtWedges[0], spec.backScanB, spec.spaceB);
    // The line argument is ignored, so every row carries the same scene.
    spec.videoB = [](int, int w) { return thermal.ValueOf(SceneKelvin(w)); };
    return spec;
}

double NoiseFor(const aptgen::PassSpec& spec, double snrDb)
{
    double sum = 0;
    int count = 0;
    for (int line = 0; line < 128; ++line) {
        for (const double w : aptgen::LineWords(spec, line)) {
            const double envelope = spec.gain(w) * spec.amplitude;
            // A carrier of peak envelope E has mean power E²/2. The sum divided by the SNR's
            // linear power ratio (10 dB → /10) gives the noise variance.
            sum += envelope * envelope / 2;
            ++count;
        }
    }
    return std::sqrt(sum / count / std::pow(10, snrDb / 10));
}

QString WritePass(const aptgen::PassSpec& spec, const QString& name, int bits)
{
    QDir().mkpath(testenv::ProgramDir());
    const QString path = testenv::ProgramDir() + name;
    if (!aptgen::WriteWav(path.toStdString(), aptgen::Synthesize(spec), bits))
        return {};
    return path;
}

int DecodeFile(TAPT& apt, const QString& path)
{
    if (!apt.Init(path, 0))
        return -1;
    const int capacity = apt.MaxLines;
    if (!apt.MakeLineStore(capacity))
        return -1;
    // Lines counts the row being decoded. When GetPixelRow fails, that row is freed, Lines and
    // MaxLines shrink to the rows decoded, and decoding stops.
    for (int i = 0; i < capacity; ++i) {
        double* line = apt.AllocLine(i);
        apt.Lines = i + 1;
        if (!apt.GetPixelRow(line)) {
            apt.FreeLine(i);
            apt.Lines = i;
            apt.MaxLines = i;
            apt.Flags &= ~aptDecoding;
            apt.FreeBuffers(true);
            break;
        }
    }
    return apt.Lines;
}

void FillLines(TAPT& apt, const aptgen::PassSpec& spec)
{
    apt.AllocLines(spec.lines);
    for (int i = 0; i < spec.lines; ++i) {
        const auto words = aptgen::LineWords(spec, i);
        for (int j = 0; j < aptgen::kWords; ++j)
            apt.LineStore[i][j] = spec.gain(words[j]);
    }
}

bool SyncAligned(const double* row)
{
    // Pair sums stay ordered whatever the sub-word phase of the pixel grid.
    for (int k = 0; k < 7; ++k) {
        // Each pair k (4-5 … 28-29) must exceed both neighbouring pairs.
        const double high = row[4 + 4 * k] + row[5 + 4 * k];
        if (high <= row[2 + 4 * k] + row[3 + 4 * k] || high <= row[6 + 4 * k] + row[7 + 4 * k])
            return false;
    }
    return true;
}

std::vector<unsigned char> GzipMember(const std::string& text, int level)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    // The vector is sized to the bound, then shrunk to the bytes written. A zero return would
    // leave it empty.
    std::vector<unsigned char> packed(libdeflate_gzip_compress_bound(compressor, text.size()));
    packed.resize(libdeflate_gzip_compress(compressor, text.data(), text.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(compressor);
    return packed;
}

}  // namespace apttest
