#pragma once

#include <cmath>
#include <complex>

/** The analog prototypes of the engine's filters and the frequency warp of the bilinear
    transform, for checking measured responses against the analytic ones.
*/
namespace tovalix::test
{
using Complex = std::complex<double>;

inline constexpr double butterworthQ = 0.70710678118654752;

/** The analog frequency, relative to a corner, that the bilinear transform prewarped at that
    corner maps a digital frequency to.
*/
inline Complex prewarped (double frequency, double corner, double sampleRate)
{
    return { 0.0, std::tan (M_PI * frequency / sampleRate) / std::tan (M_PI * corner / sampleRate) };
}

// Second-order prototypes, s normalised to the corner.
inline Complex lowPass2 (Complex s, double q)         { return 1.0 / (s * s + s / q + 1.0); }
inline Complex highPass2 (Complex s, double q)        { return s * s / (s * s + s / q + 1.0); }
inline Complex constantPeakBand (Complex s, double q) { return (s / q) / (s * s + s / q + 1.0); }

/** Shelving prototypes with the gain A^2 (A = 10^(dB / 40)) at the shelf's far end. */
inline Complex lowShelf (Complex s, double decibels, double q)
{
    const double a = std::pow (10.0, decibels / 40.0);
    return a * (s * s + std::sqrt (a) / q * s + a) / (a * s * s + std::sqrt (a) / q * s + 1.0);
}

inline Complex highShelf (Complex s, double decibels, double q)
{
    const double a = std::pow (10.0, decibels / 40.0);
    return a * (a * s * s + std::sqrt (a) / q * s + 1.0) / (s * s + std::sqrt (a) / q * s + a);
}
} // namespace tovalix::test
