/*
 * Builds synthetic APT audio from a PassSpec and writes it to WAV files through libsndfile.
 * LineWords lays out the 2080 word values of one line, taking the telemetry columns from
 * Telemetry, which picks a wedge value from the line's place in a 128-line frame. Synthesize moves
 * a word position through the lead-in and every line, applies the gain curve, fades and noise, and
 * amplitude-modulates a cosine carrier.
 */
#include "AptSignalGenerator.h"

#include <cmath>
#include <random>
#include <sndfile.h>

namespace aptgen {
namespace {

constexpr double kLow = 11, kHigh = 244;  // sync pulse levels

double Telemetry(const PassSpec& spec, int line, bool channelB)
{
    // The double modulo keeps lines before frameOffset in 0..127: line -1 with offset 0 gives -1 +
    // 128 = 127, so wedge 15.
    const int inFrame = ((line - spec.frameOffset) % 128 + 128) % 128;
    const int wedge = inFrame / 8;  // 0..15
    // Wedges 0..8 are grey, 9..12 PRT, 13 the patch, 14 the back scan and 15 the channel id taken
    // from greyWedges.
    if (wedge < 9)
        return spec.greyWedges[wedge];
    if (wedge < 13)
        return spec.prtWedges[wedge - 9];
    if (wedge == 13)
        return spec.patchWedge;
    if (wedge == 14)
        return channelB ? spec.backScanB : spec.backScanA;
    if (channelB)
        return spec.greyWedges[spec.channelIdB];
    const bool switched = spec.channelASwitchLine >= 0 && line >= spec.channelASwitchLine;
    return spec.greyWedges[switched ? spec.laterChannelIdA : spec.channelIdA];
}

}  // namespace

std::array<double, kWords> LineWords(const PassSpec& spec, int line)
{
    std::array<double, kWords> w{};
    // Sync B's high-low cycles run over words 4..38, which is 35 words or seven cycles of five.
    for (int i = 0; i < 39; ++i) {
        // Sync A: four low words, seven cycles of two high and two low, low.
        w[i] = (i >= 4 && i < 32 && (i - 4) % 4 < 2) ? kHigh : kLow;
        // Sync B: four low words, seven cycles of three high and two low.
        w[1040 + i] = (i >= 4 && (i - 4) % 5 < 3) ? kHigh : kLow;
    }
    for (int i = 39; i < 86; ++i) {
        w[i] = spec.spaceA;
        w[1040 + i] = spec.spaceB;
    }
    // Video covers words 86..994, 909 words, and the generators get the word index counted from 0.
    for (int i = 86; i < 995; ++i) {
        w[i] = spec.videoA(line, i - 86);
        w[1040 + i] = spec.videoB(line, i - 86);
    }
    for (int i = 995; i < 1040; ++i) {
        w[i] = Telemetry(spec, line, false);
        w[1040 + i] = Telemetry(spec, line, true);
    }
    return w;
}

std::vector<double> Synthesize(const PassSpec& spec)
{
    const double totalWords = spec.leadInWords + double(spec.lines) * kWords;
    // A positive sampleRateError shortens each sample's step, so more samples cover the same
    // words.
    const double sampleSeconds = 1.0 / (kFileRate * (1 + spec.sampleRateError));
    std::vector<double> samples;
    // The 2% headroom absorbs the extra samples that clock offsets add.
    samples.reserve(size_t(totalWords / kWordRate * kFileRate * 1.02) + 16);
    std::mt19937 random(spec.seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    double phase = spec.carrierPhase;
    // Starting below zero makes the lead-in come from the tail of line -1, since floor gives -1.
    double wordPos = -spec.leadInWords;
    int cachedLine = -2;
    std::array<double, kWords> words{};
    for (double t = 0; wordPos < double(spec.lines) * kWords; t += sampleSeconds) {
        const int line = int(std::floor(wordPos / kWords));
        // A line's words are built and bent by the gain curve once per line, not once per sample.
        if (line != cachedLine) {
            words = LineWords(spec, line);
            for (double& v : words)
                v = spec.gain(v);
            cachedLine = line;
        }
        const int word = int(wordPos - double(line) * kWords);
        // The clamp keeps a word index from rounding at the line edge inside the array.
        double envelope = words[std::clamp(word, 0, kWords - 1)] * spec.amplitude;
        double hiss = 0;
        for (const Span& span : spec.fades) {
            if (t >= span.startSeconds && t < span.endSeconds) {
                envelope *= span.gain;
                hiss += span.hiss;
            }
        }
        double x = envelope * std::cos(phase);
        if (spec.noise > 0)
            x += spec.noise * gauss(random);
        if (hiss > 0)
            x += hiss * gauss(random);
        samples.push_back(std::clamp(x, -1.0, 1.0));
        // A transmitter offset scales the carrier and the word rate together: 24 Hz on 2400 Hz
        // gives a clock of 1.01.
        const double clock = 1 + (spec.carrierOffsetHz + spec.carrierDriftHzPerSecond * t) / kCarrierHz;
        phase = std::fmod(phase + 2 * M_PI * kCarrierHz * clock * sampleSeconds, 2 * M_PI);
        wordPos += kWordRate * clock * sampleSeconds;
    }
    return samples;
}

bool WriteWav(const std::string& path, const std::vector<double>& samples, int bits, int sampleRate, int channels)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    // Any bit depth other than 8 is written as 16-bit signed.
    info.format = SF_FORMAT_WAV | (bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<double> frames;
    const std::vector<double>* data = &samples;
    // For several channels each sample is copied into every channel of an interleaved frame.
    if (channels > 1) {
        for (double s : samples)
            for (int c = 0; c < channels; ++c)
                frames.push_back(s);
        data = &frames;
    }
    const sf_count_t written = sf_write_double(file, data->data(), sf_count_t(data->size()));
    sf_close(file);
    return written == sf_count_t(data->size());
}

bool WriteWavBytes(const std::string& path, const std::vector<std::uint8_t>& samples, int sampleRate)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    // The raw write stores the bytes without any sample conversion.
    const sf_count_t written = sf_write_raw(file, samples.data(), sf_count_t(samples.size()));
    sf_close(file);
    return written == sf_count_t(samples.size());
}

}  // namespace aptgen
