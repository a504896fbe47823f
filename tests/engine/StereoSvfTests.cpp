// Stepping a filter's two channels together must give the bits of stepping each on its own.
#include "engine/SvfFilters.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace
{
// Compares bit patterns rather than using ==, so a NaN matches a NaN with the same bits, while +0
// and -0 count as different.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

TEST (StereoSvfState, MatchesTwoSvfStatesBitForBit)
{
    juce::Random random (7);
    // Fed to the right channel on every third sample, far below any musical level, so the channels
    // sit on different sides of any small-value flush.
    const float tiny = 1.0e-16f;

    // Loud, quiet, decaying-to-nothing and non-finite inputs, through changing coefficients.
    for (const float cutoff : { 20.0f, 400.0f, 8000.0f, 21000.0f })
    {
        SvfCoefficients c;
        c.compute (cutoff, 0.4f + random.nextFloat() * 3.0f, 44100.0);

        SvfState left, right;
        StereoSvfState both;

        for (int i = 0; i < 4000; ++i)
        {
            float l = 2.0f * random.nextFloat() - 1.0f;
            float r = (i % 3 == 0) ? tiny : 100.0f * (2.0f * random.nextFloat() - 1.0f);

            // After sample 3000 both inputs are silent, so the states decay towards zero and the
            // decay must match bit for bit.
            if (i > 3000)
                l = r = 0.0f;

            // The NaN goes into the right channel only, so a left channel that stays finite shows
            // the two lanes do not leak into each other.
            if (i == 1500)
                r = std::numeric_limits<float>::quiet_NaN();

            const auto expectedLeft = left.process (l, c);
            const auto expectedRight = right.process (r, c);
            const auto got = both.process (FloatPair (l, r), c);

            ASSERT_TRUE (sameBits (got.lp.left(), expectedLeft.lp) && sameBits (got.bp.left(), expectedLeft.bp)
                         && sameBits (got.hp.left(), expectedLeft.hp)) << "left, sample " << i;
            ASSERT_TRUE (sameBits (got.lp.right(), expectedRight.lp) && sameBits (got.bp.right(), expectedRight.bp)
                         && sameBits (got.hp.right(), expectedRight.hp)) << "right, sample " << i;
            // The stored s1 and s2 must match as well as the outputs, because a state that drifts
            // would only show up in later samples.
            ASSERT_TRUE (sameBits (both.left().s1, left.s1) && sameBits (both.left().s2, left.s2));
            ASSERT_TRUE (sameBits (both.right().s1, right.s1) && sameBits (both.right().s2, right.s2));
        }
    }
}
} // namespace
