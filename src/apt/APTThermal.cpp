// The thermal calibration (NOAA KLM method: PRT temperatures, blackbody
// radiance, linear radiance with a quadratic non-linearity correction,
// inverse Planck with band correction).
#include "apt/APT.h"
#include "apt/TelemetryFrame.h"

#include <cmath>

using namespace apt;

namespace {

// Planck's constants in wave-number form: radiance = kC1 v^3 / (exp(kC2 v / T) - 1), with v in
// cm-1 and T in kelvin.
constexpr double kC1 = 1.1910427e-05;  // mW/(m2 sr cm-4)
constexpr double kC2 = 1.4387752;      // cm K
constexpr double kZeroCelsius = 273.15;
// These bound the grey scale: 213.15 K maps to grey 255 and 313.15 K maps to grey 0.
constexpr double kColdest = 213.15;  // -60 degrees C: white
constexpr double kWarmest = 313.15;  // +40 degrees C: black

// Each PRT reads d0 + d1 c + d2 c^2 kelvin for a 10-bit count c.
struct Prt {
    double d0, d1, d2;
};
struct Band {
    double waveNumber, a, b;  // central wave number (cm-1), band correction T* = a + b T
    double ns, b0, b1, b2;    // space radiance and non-linearity correction
};
struct SpacecraftCalibration {
    Prt prt[4];
    Band band[3];  // channel 4, channel 5, channel 3B
};

// By TSpacecraftModel: NOAA 12, 14, 15, 17, 18.
constexpr SpacecraftCalibration kCalibration[5] = {
    {{{276.597, 0.051275, 1.363e-06}, {276.597, 0.051275, 1.363e-06}, {276.597, 0.051275, 1.363e-06},
      {276.597, 0.051275, 1.363e-06}},
     {{912.01, 0.33781, 1.038, 26.9149, 0.973525, 6.12575e-06, 0},
      {0, 0, 0, 0, 0.25, 0.25, 0.25},
      {2638.05, -11.0, 1.038, 0, 0, 0, 0}}},
    {{{276.60157, 0.051045, 1.36328e-06}, {276.62531, 0.050909, 1.47266e-06},
      {276.67413, 0.050907, 1.47656e-06}, {276.59258, 0.050966, 1.47656e-06}},
     {{925.4075, 0.33781, 0.998719, -4.5, 4.76, -0.0932, 0.0004524},
      {839.8979, 0.304558, 0.999024, -3.61, 3.83, -0.0659, 0.0002811},
      {2695.9743, 1.621256, 0.998015, 0, 0, 0, 0}}},
    {{{276.60157, 0.051045, 1.36328e-06}, {276.62531, 0.050909, 1.47266e-06},
      {276.67413, 0.050907, 1.47656e-06}, {276.59258, 0.050966, 1.47656e-06}},
     {{925.4075, 0.33781, 0.998719, -4.5, 4.76, -0.0932, 0.0004524},
      {839.8979, 0.304558, 0.999024, -3.61, 3.83, -0.0659, 0.0002811},
      {2695.9743, 1.621256, 0.998015, 0, 0, 0, 0}}},
    {{{276.628, 0.05098, 1.371e-06}, {276.538, 0.05098, 1.371e-06}, {276.761, 0.05097, 1.369e-06},
      {276.66, 0.051, 1.348e-06}},
     {{926.2947, 0.271683, 0.998794, -8.55, 8.22, -0.15795, 0.00075579},
      {839.8246, 0.30918, 0.999012, -3.97, 4.31, -0.07318, 0.00030976},
      {2669.3554, 1.70238, 0.997378, 0, 0, 0, 0}}},
    {{{276.601, 0.0509, 1.657e-06}, {276.683, 0.05101, 1.482e-06}, {276.565, 0.05117, 1.313e-06},
      {276.615, 0.05103, 1.484e-06}},
     {{928.146, 0.436645, 0.998607, -5.53, 5.82, -0.11069, 0.00052337},
      {833.2532, 0.253179, 0.999057, -2.22, 2.67, -0.0436, 0.00017715},
      {2659.7952, 1.698704, 0.99696, 0, 0, 0, 0}}},
};

}  // namespace

// The valid flag is cleared first, so any early return leaves thermal calibration off.
// SpacecraftModel must lie in 0..4 because it indexes kCalibration, and ChannelB - 3 picks the
// band row.
bool TAPT::SetupThermal()
{
    Flags &= ~aptThermalValid;
    if ((Flags & aptNoTelemetry) || ChannelB <= avhrrCh3A || SpacecraftModel < 0 || SpacecraftModel > 4 ||
        std::isnan(SpaceMean))
        return false;
    // A band without coefficients (NOAA 12 channel 5) cannot be calibrated;
    // its formulas would only give NaN.
    const Band& band = kCalibration[SpacecraftModel].band[ChannelB - 3];
    // The calibration divides by both of these, so a zero in either would only give NaN.
    if (band.waveNumber == 0 || band.b == 0)
        return false;
    // The flag is set before ComputeBlackbody and withdrawn again if the radiance or count it
    // stores is not finite.
    Flags |= aptThermalValid;
    ComputeBlackbody();
    if (!std::isfinite(ThermalCal.BlackbodyRadiance) || !std::isfinite(ThermalCal.BlackbodyCount))
        Flags &= ~aptThermalValid;
    return (Flags & aptThermalValid) != 0;
}

// Averages the four PRT temperatures, applies the band correction, then takes Planck radiance. For
// example, a wedge value of 100 gives count 400, and 276.597 + 0.051275*400 + 1.363e-6*160000
// gives about 297.3 K.
void TAPT::ComputeBlackbody()
{
    ThermalCal.Band = ChannelB - 3;
    const SpacecraftCalibration& cal = kCalibration[SpacecraftModel];
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        const double count = Wedges[9 + k] * 4;  // 8-bit wedge to 10-bit count
        sum += cal.prt[k].d0 + cal.prt[k].d1 * count + cal.prt[k].d2 * count * count;
    }
    const double blackbodyKelvin = sum / 4;
    const Band& band = cal.band[ThermalCal.Band];
    const double effective = band.a + band.b * blackbodyKelvin;
    const double v = band.waveNumber;
    // A non-positive effective temperature drives exp to 1 or below, giving an infinite or
    // negative radiance. SetupThermal then rejects the infinite case.
    ThermalCal.BlackbodyRadiance = kC1 * v * v * v / (std::exp(kC2 * v / effective) - 1);
    ThermalCal.SpaceCount = SpaceMean * 4;
    ThermalCal.BlackbodyCount = Wedges[14] * 4;
}

void TAPT::ThermalCalibrate(double x, double& grey, double& kelvin) const
{
    // With equal space and blackbody counts the slope is undefined, so grey and kelvin keep
    // whatever the caller set.
    const double n = ThermalCal.SpaceCount - ThermalCal.BlackbodyCount;
    if (n == 0)
        return;
    const Band& band = kCalibration[SpacecraftModel].band[ThermalCal.Band];
    const double v = band.waveNumber;
    const double linear =
        band.ns + (ThermalCal.SpaceCount - 4 * x) * (ThermalCal.BlackbodyRadiance - band.ns) / n;
    const double radiance = linear + band.b0 + band.b1 * linear + band.b2 * linear * linear;
    // Inverts Planck: T* = kC2 v / ln(1 + kC1 v^3 / N), then T = (T* - a) / b. A zero radiance or
    // a logarithm of zero or below falls back to 273.15 K.
    const double t = radiance == 0 ? 1 : kC1 * v * v * v / radiance + 1;
    double temperature = kZeroCelsius;
    if (t > 0 && t != 1)
        temperature = (kC2 * v / std::log(t) - band.a) / band.b;
    if (!std::isfinite(temperature))
        temperature = kZeroCelsius;
    kelvin = Clamp(temperature, kColdest, kWarmest);
    // The grey value uses the unclamped temperature: 313.15 - T scaled so 100 K spans 255. For
    // example, T = 263.15 gives 50 * 2.55 = 127.5.
    grey = Clamp((kZeroCelsius - temperature + 40) * 0.01 * 255, 0, 255);
}

void TAPT::GetTemperature(int row, int col, double& grey, double& kelvin) const
{
    // These defaults are returned when calibration is off, when the row or column is out of range,
    // or when the row has no stored line.
    grey = 0;
    kelvin = kZeroCelsius;
    if (!(Flags & aptThermalValid))
        return;
    if (row < 0 || row >= Lines || col < 0 || col >= kLineWidth || !LineStore[row])
        return;
    const double value = LineStore[row][col];
    if (SpacecraftModel >= 0 && SpacecraftModel <= 4) {
        ThermalCalibrate(value, grey, kelvin);
    } else {
        // Maps value linearly: value 0 gives 313.15 K and value 255 gives 213.15 K.
        grey = Clamp(value, 0, 255);
        kelvin = Clamp((255 - value) * 100 / 255 - 60 + kZeroCelsius, kColdest, kWarmest);
    }
}
