// The vectorisable exp, tanh and tan against the double-precision library.
#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** Distance from the correctly rounded result, in units in the last place. */
double ulpsFrom (float value, double exact)
{
    // The float nearest the exact result sets the scale of one ulp, so the error is measured
    // against the spacing of floats at the magnitude of the true answer, e.g. 2^-23 for a result
    // near 1.0.
    const auto rounded = static_cast<float> (exact);
    const double ulp = static_cast<double> (std::nextafter (std::abs (rounded), std::numeric_limits<float>::infinity()))
                     - static_cast<double> (std::abs (rounded));
    return std::abs (static_cast<double> (value) - exact) / ulp;
}

/** Runs f over [from, to] in small relative steps and returns the largest error in ulps. */
template <typename Approx, typename Exact>
double worstUlps (float from, float to, Approx approx, Exact exact)
{
    double worst = 0.0;

    // The step is 3e-5 of |x| but never less than 1e-6, so the loop still moves forward through
    // zero. At 88 each step is about 0.0026, and near zero it is 1e-6.
    for (float x = from; x <= to; x += std::max (std::abs (x) * 3.0e-5f, 1.0e-6f))
        worst = std::max (worst, ulpsFrom (approx (x), exact (static_cast<double> (x))));

    return worst;
}

TEST (FastMath, ExpIsWithinTwoUlps)
{
    // The range -87..88 keeps exp(x) inside the normal float range: about 1.6e-38 at the low end
    // and 1.65e38 at the high end.
    EXPECT_LE (worstUlps (-87.0f, 88.0f, [] (float x) { return fastmath::exp (x); }, [] (double x) { return std::exp (x); }), 2.0);
    EXPECT_EQ (fastmath::exp (0.0f), 1.0f);
    // Inputs far outside that range must still give a finite result, and a positive one on the
    // negative side.
    EXPECT_TRUE (std::isfinite (fastmath::exp (1000.0f)));
    EXPECT_GT (fastmath::exp (-1000.0f), 0.0f);
}

TEST (FastMath, TanhIsWithinThreeUlpsAndKeepsSignZeroAndNaN)
{
    EXPECT_LE (worstUlps (-30.0f, 30.0f, [] (float x) { return fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }), 3.0);
    // This second sweep starts at 1e-30, where tanh x equals x to float precision, so tiny inputs
    // are checked against the reference as well.
    EXPECT_LE (worstUlps (1.0e-30f, 1.0e-3f, [] (float x) { return fastmath::tanh (x); }, [] (double x) { return std::tanh (x); }), 3.0);

    EXPECT_EQ (fastmath::tanh (1.0e30f), 1.0f);
    EXPECT_EQ (fastmath::tanh (-1.0e30f), -1.0f);
    EXPECT_TRUE (std::signbit (fastmath::tanh (-0.0f)));
    EXPECT_EQ (fastmath::tanh (0.0f), 0.0f);
    EXPECT_TRUE (std::isnan (fastmath::tanh (std::numeric_limits<float>::quiet_NaN())));
}

TEST (FastMath, PrewarpedTangentIsWithinFiveUlpsUpToNyquist)
{
    for (double rate : { 1000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // The function takes pi/rate precomputed in float, while the reference works in double
        // from the same rate. The sweep stops at 0.49 of the rate because tan grows without bound
        // at Nyquist; at 44100 Hz it runs from 5 to 21609 Hz.
        const auto piOverRate = static_cast<float> (3.14159265358979323846 / rate);
        const auto half = static_cast<float> (0.5 * rate);
        const double worst = worstUlps (5.0f, static_cast<float> (0.49 * rate),
                                        [=] (float f) { return fastmath::tanOfFrequency (f, piOverRate, half); },
                                        [=] (double f) { return std::tan (3.14159265358979323846 * f / rate); });
        EXPECT_LE (worst, 5.0) << rate << " Hz";
    }
}

TEST (FastMath, CosineOfATurnIsWithin2e7)
{
    double worst = 0.0;

    // Absolute error is used here rather than ulps, since relative error near the zeros of cosine
    // becomes unbounded. The step of 1e-5 over six turns gives about 600000 points.
    for (float x = -3.0f; x <= 3.0f; x += 1.0e-5f)
        worst = std::max (worst, std::abs (static_cast<double> (fastmath::cosTwoPi (x)) - std::cos (6.283185307179586 * static_cast<double> (x))));

    EXPECT_LT (worst, 2.0e-7);
    EXPECT_EQ (fastmath::cosTwoPi (0.0f), 1.0f);
    EXPECT_EQ (fastmath::cosTwoPi (0.5f), -1.0f);
}

TEST (FastMath, Select)
{
    EXPECT_EQ (fastmath::select (true, 1.5f, -2.0f), 1.5f);
    EXPECT_EQ (fastmath::select (false, 1.5f, -2.0f), -2.0f);
}
} // namespace
