#pragma once

#include <cmath>
#include <complex>
#include <tuple>
#include <utility>
#include <vector>

namespace tovalix::test
{
/** The component of a signal at a known frequency, fitted by least squares to a sine and a
    cosine over samples [first, end): its magnitude is the amplitude, its argument the phase of
    the sine (a sin (w n) + b cos (w n) = A sin (w n + phi) with a + jb = A e^(j phi)).
*/
inline std::complex<double> fitTone (const std::vector<float>& signal, size_t first, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;

    for (size_t n = first; n < signal.size(); ++n)
    {
        const double s = std::sin (w * static_cast<double> (n));
        const double c = std::cos (w * static_cast<double> (n));
        ss += s * s;
        sc += s * c;
        cc += c * c;
        ys += signal[n] * s;
        yc += signal[n] * c;
    }

    const double det = ss * cc - sc * sc;
    return { (ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det };
}

/** A unit-amplitude sine of numSamples samples. */
inline std::vector<float> makeSine (double frequency, double sampleRate, size_t numSamples)
{
    std::vector<float> sine (numSamples);

    for (size_t n = 0; n < numSamples; ++n)
        sine[n] = static_cast<float> (std::sin (2.0 * M_PI * frequency * static_cast<double> (n) / sampleRate));

    return sine;
}

/** Steady-state gain of a per-sample process at one frequency: a sine runs through it for a
    second to settle, then half a second is measured.
*/
template <typename Process>
double measureGain (Process&& process, double frequency, double sampleRate)
{
    const auto settle = static_cast<size_t> (sampleRate);
    auto signal = makeSine (frequency, sampleRate, settle + settle / 2);

    for (auto& x : signal)
        x = process (x);

    return std::abs (fitTone (signal, settle, frequency, sampleRate));
}

/** Magnitude of the Hann-windowed discrete-time Fourier transform at one frequency. */
inline double windowedMagnitude (const std::vector<float>& signal, size_t first, double frequency, double sampleRate)
{
    const double w = 2.0 * M_PI * frequency / sampleRate;
    const auto length = static_cast<double> (signal.size() - first);
    std::complex<double> sum;

    for (size_t n = first; n < signal.size(); ++n)
    {
        const auto k = static_cast<double> (n - first);
        const double window = 0.5 - 0.5 * std::cos (2.0 * M_PI * k / length);
        sum += window * static_cast<double> (signal[n]) * std::polar (1.0, -w * k);
    }

    return std::abs (sum);
}

/** The frequency between from and to where the windowed magnitude peaks, and that magnitude:
    searched in 5 Hz steps, then in 0.5 Hz steps around the best.
*/
inline std::pair<double, double> strongestLine (const std::vector<float>& signal, size_t first, double from, double to, double sampleRate)
{
    double best = from, bestMagnitude = 0.0;

    const auto search = [&] (double low, double high, double step)
    {
        for (double f = low; f <= high; f += step)
            if (const double m = windowedMagnitude (signal, first, f, sampleRate); m > bestMagnitude)
                std::tie (best, bestMagnitude) = std::pair (f, m);
    };

    search (from, to, 5.0);
    search (best - 5.0, best + 5.0, 0.5);
    return { best, bestMagnitude };
}

inline double toDecibels (double gain)
{
    return 20.0 * std::log10 (gain);
}
} // namespace tovalix::test
