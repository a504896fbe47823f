/*
 * Tests the ping-pong delay, the pre-delay reverb and the pitch shifter, plus the tempo-synced
 * delay length, by running signals through them and reading both their outputs and their internal
 * state: line lengths, masks, write indices, crossfade flags, phase and peak. Latencies are
 * measured as the first non-zero output after an impulse, fitted tones are compared with the
 * analytic responses of the delay's filters, and each block-processing form is run against its
 * one-sample form for identical bits. Across the three units the tests expect prepare to sanitise
 * the rate and hold the channel count to 1 or 2, processing before prepare to leave audio
 * untouched, mono to leave the right sample alone, and processing to allocate nothing.
 */
#include "engine/PingPongDelay.h"
#include "engine/PitchShifter.h"
#include "engine/PreDelayReverb.h"

#include "ToneAnalysis.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using tovalix::test::toDecibels;
using tovalix::test::windowedMagnitude;

namespace
{
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double nanDouble = std::numeric_limits<double>::quiet_NaN();

// Uniform noise in [-1, 1) from a fixed seed, so every run, and both units in a comparison, see
// the same samples.
std::vector<float> makeNoise (size_t numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> samples (numSamples);

    for (auto& x : samples)
        x = noise (random);

    return samples;
}

/** Index of the first sample that is not exactly 0, or the size when there is none. */
size_t firstNonZero (const std::vector<float>& samples)
{
    // fpclassify treats +0 and -0 as zero but a denormal as non-zero, so a faint tail still counts
    // as sound.
    const auto found = std::find_if (samples.begin(), samples.end(), [] (float x) { return std::fpclassify (x) != FP_ZERO; });
    return static_cast<size_t> (found - samples.begin());
}

/** What prepare leaves in a unit: both lines at the expected power-of-two length, the mask
    fitting it, and the channel count.
*/
template <typename Unit, typename Lines>
void expectPrepared (const Unit& unit, const Lines& lines, int expectedLength, int expectedChannels)
{
    for (const auto& line : lines)
        EXPECT_EQ (static_cast<int> (line.size()), expectedLength);

    // The mask is length - 1, which works as an index wrap only for power-of-two lengths.
    EXPECT_EQ (unit.mask, expectedLength - 1);
    EXPECT_EQ (unit.numChannels, expectedChannels);
}

double energy (const std::vector<float>& samples, size_t first, size_t last)
{
    double sum = 0.0;

    // Sums squares over [first, last), cut off at the vector's end.
    for (size_t n = first; n < std::min (last, samples.size()); ++n)
        sum += static_cast<double> (samples[n]) * samples[n];

    return sum;
}

//==============================================================================
TEST (SyncedDelayTime, HandComputedLengths)
{
    struct Case
    {
        int division;
        double bpm, sampleRate, expected;
    };

    // The length is 60 / bpm seconds per beat times the division's beats times the third argument:
    // 1/16, 1/8T, 1/8, 1/8D, 1/4, 1/4D and 1/2 are 0.25, 1/3, 0.5, 0.75, 1, 1.5 and 2 beats, so
    // 1/8T at 120 bpm and 48 kHz is 0.5 x 1/3 x 48000 = 8000. Infinite tempos clamp like huge
    // ones: +inf to 300 bpm, 0.2 x 0.75 x 44100 = 6615, and -inf to 30 bpm.
    const Case cases[] = {
        { 3, 120.0, 44100.0, 16537.5 }, // 1/8D: 0.5 s per beat x 0.75 x 44100
        { 0, 120.0, 48000.0, 6000.0 },  // 1/16
        { 1, 120.0, 48000.0, 8000.0 },  // 1/8T
        { 2, 120.0, 48000.0, 12000.0 }, // 1/8
        { 3, 120.0, 48000.0, 18000.0 }, // 1/8D
        { 4, 120.0, 48000.0, 24000.0 }, // 1/4
        { 5, 120.0, 48000.0, 36000.0 }, // 1/4D
        { 6, 120.0, 48000.0, 48000.0 }, // 1/2
        { 9, 120.0, 44100.0, 16537.5 }, // unknown divisions count as 1/8D
        { -1, 120.0, 44100.0, 16537.5 },
        { 3, 10.0, 44100.0, 66150.0 },  // tempo held at 30 bpm
        { 3, 500.0, 44100.0, 6615.0 },  // and at 300 bpm
        { 3, std::numeric_limits<double>::infinity(), 44100.0, 6615.0 },
        { 3, -std::numeric_limits<double>::infinity(), 44100.0, 66150.0 },
        { 3, nanDouble, 44100.0, 16537.5 }, // an unknown tempo counts as 120
        { 4, 90.0, 1.0, 0.6666666666666666 }, // scale 1: seconds
    };

    // A relative tolerance, 1e-9 of the expected length.
    for (const auto& c : cases)
        EXPECT_NEAR (getSyncedDelayTime (c.division, c.bpm, c.sampleRate), c.expected, 1.0e-9 * c.expected)
            << "division " << c.division << " at " << c.bpm << " bpm";
}

//==============================================================================
TEST (PingPongDelay, PrepareSizesTheLinesForFourSeconds)
{
    struct Case
    {
        double sampleRate;
        int channels, expectedLength, expectedChannels;
        float expectedFadeStep;
    };

    // Lines are the power of two at or above four seconds: 4 x 44100 = 176400 and 4 x 48000 =
    // 192000 both give 262144, 4 x 96000 = 384000 gives 524288, and the 1 MHz cap gives 4194304.
    // The fade step is one over 30 ms of samples, 0.03 x 44100 = 1323; channels are held to 1 or
    // 2.
    const Case cases[] = {
        { 44100.0, 2, 262144, 2, 1.0f / 1323.0f },
        { 48000.0, 1, 262144, 1, 1.0f / 1440.0f },
        { 96000.0, 3, 524288, 2, 1.0f / 2880.0f },
        { 0.0, 0, 262144, 1, 1.0f / 1323.0f },      // unusable rates count as 44100 Hz
        { nanDouble, -5, 262144, 1, 1.0f / 1323.0f },
        { 1.0e12, 2, 4194304, 2, 1.0f / 30000.0f }, // held at 1 MHz, where an int still indexes the lines
    };

    for (const auto& c : cases)
    {
        PingPongDelay delay;
        delay.prepare (c.sampleRate, c.channels);
        EXPECT_EQ (delay.getLength(), c.expectedLength) << c.sampleRate;
        expectPrepared (delay, delay.buffers, c.expectedLength, c.expectedChannels);
        EXPECT_FLOAT_EQ (delay.fadeStep, c.expectedFadeStep);
        // After prepare the next delay time is taken at once instead of being crossfaded to.
        EXPECT_TRUE (delay.jumpPending);
    }
}

TEST (PingPongDelay, EchoArrivesExactlyOneSyncedTimeLater)
{
    // 1/8D at 120 bpm and 48 kHz: 0.375 s = 18000 samples.
    for (int channels : { 1, 2 })
    {
        PingPongDelay delay;
        delay.prepare (48000.0, channels);
        // processSample takes mix, feedback, ping-pong and dry gain after the two samples; here
        // mix 1 and dry 0, so the output is the echo alone and stays 0 until 18000.
        delay.setDelayTime (static_cast<float> (getSyncedDelayTime (3, 120.0, 48000.0)));

        std::vector<float> outL (24000), outR (24000);
        float largest = 0.0f;

        for (size_t n = 0; n < outL.size(); ++n)
        {
            float left = n == 0 ? 1.0f : 0.0f, right = 0.0f;
            delay.processSample (left, right, 1.0f, 0.0f, 0.0f, 0.0f);
            outL[n] = left;
            outR[n] = right;
            largest = std::max (largest, std::abs (left));
        }

        EXPECT_EQ (firstNonZero (outL), 18000u) << channels << " channels";
        EXPECT_EQ (firstNonZero (outR), outR.size()) << "the right side stays silent";
        // With dry 0 the output is all wet, and the peak must equal its largest magnitude.
        EXPECT_EQ (delay.peak, largest);
    }
}

TEST (PingPongDelay, EchoOfASineIsTheBandLimitedSineDelayed)
{
    // A 2 kHz sine through a 12000-sample delay: the repeat has the phase of the input 12000
    // samples earlier, shifted and scaled by the 300 Hz high-pass and 8 kHz low-pass.
    constexpr double rate = 48000.0, frequency = 2000.0, delaySamples = 12000.0;
    PingPongDelay delay;
    delay.prepare (rate, 2);
    delay.setDelayTime (static_cast<float> (delaySamples));

    auto signal = tovalix::test::makeSine (frequency, rate, 48000);

    for (auto& x : signal)
    {
        float right = 0.0f;
        delay.processSample (x, right, 1.0f, 0.0f, 0.0f, 0.0f);
    }

    const auto q = 0.70710677;
    // The analog frequency, relative to a corner, that the prewarped bilinear transform maps a
    // digital frequency to; q is the Butterworth value in float.
    const auto analog = [] (double f, double corner)
    {
        return std::complex<double> (0.0, std::tan (M_PI * f / rate) / std::tan (M_PI * corner / rate));
    };
    const auto hp = analog (frequency, 300.0) * analog (frequency, 300.0)
                  / (analog (frequency, 300.0) * analog (frequency, 300.0) + analog (frequency, 300.0) / q + 1.0);
    const auto lp = 1.0 / (analog (frequency, 8000.0) * analog (frequency, 8000.0) + analog (frequency, 8000.0) / q + 1.0);
    // The delay's own turn, 2 pi x 2000 x 12000 / 48000 = 2 pi x 500, is a whole number of cycles,
    // so the phase that remains is the high-pass and low-pass's.
    const auto expected = hp * lp * std::polar (1.0, -2.0 * M_PI * frequency * delaySamples / rate);

    const auto measured = tovalix::test::fitTone (signal, 24000, frequency, rate);
    EXPECT_NEAR (std::abs (measured), std::abs (expected), 1.0e-4);
    // remainder folds the phase difference into [-pi, pi], so a full turn of difference counts as
    // none.
    EXPECT_NEAR (std::remainder (std::arg (measured) - std::arg (expected), 2.0 * M_PI), 0.0, 1.0e-4);
}

TEST (PingPongDelay, ReadTapInterpolatesOnlyWhatWasWrittenSinceReset)
{
    PingPongDelay delay;
    delay.prepare (44100.0, 2);

    const auto write = [&delay] (int count)
    {
        // Mix 1 and no feedback: the lines receive the input exactly; sample k is k.
        for (int k = 1; k <= count; ++k)
        {
            float left = static_cast<float> (k), right = -static_cast<float> (k);
            delay.processSample (left, right, 1.0f, 0.0f, 0.0f, 1.0f);
        }
    };

    write (100);

    struct Case
    {
        float delaySamples, expectedLeft;
    };

    // Delay 1 is the newest sample and fractions interpolate linearly between neighbours; under
    // one sample, non-finite, or more than one sample beyond the oldest sample written gives
    // silence, and within that last sample the value fades linearly to it.
    const Case cases[] = {
        { 1.0f, 100.0f },    // the newest sample
        { 2.5f, 98.5f },     // half-way between 99 and 98
        { 10.25f, 90.75f },
        { 0.99f, 0.0f },     // less than one sample back
        { 0.0f, 0.0f },
        { -3.0f, 0.0f },
        { 99.5f, 1.5f },
        { 100.0f, 1.0f },    // the first sample written
        { 100.5f, 0.5f },    // ...interpolated towards the silence before it
        { 101.0f, 0.0f },    // before anything was written
        { 1.0e30f, 0.0f },
        { inf, 0.0f },
        { nan, 0.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (delay.readTap (0, c.delaySamples), c.expectedLeft) << c.delaySamples;
        EXPECT_FLOAT_EQ (delay.readTap (1, c.delaySamples), -c.expectedLeft) << c.delaySamples;
    }

    // After a reset the old audio is still in the lines but never heard again.
    delay.reset();
    for (float d : { 1.0f, 2.5f, 50.0f, 100.0f })
        EXPECT_EQ (delay.readTap (0, d), 0.0f) << d;

    // Three samples after the reset make three taps valid: tap 3.5 is half the first sample and
    // tap 4 is already silence.
    write (3);
    EXPECT_FLOAT_EQ (delay.readTap (0, 1.0f), 3.0f);
    EXPECT_FLOAT_EQ (delay.readTap (0, 3.0f), 1.0f);
    EXPECT_FLOAT_EQ (delay.readTap (0, 3.5f), 0.5f);
    EXPECT_EQ (delay.readTap (0, 4.0f), 0.0f);
}

TEST (PingPongDelay, PingPongRoutesTheInputAndAlternatesTheRepeats)
{
    struct Case
    {
        float pingPong, left, right, expectedLineL, expectedLineR;
    };

    // With ping-pong p, the left line takes p x (left + right) / 2 + (1 - p) x left and the right
    // line (1 - p) x right: at p = 1 the sum 0.6 + 0.2 halves to 0.4 on the left and nothing on
    // the right.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.8f, 0.4f, 0.0f },  // right input only: half of it into the left line
        { 1.0f, 0.6f, 0.2f, 0.4f, 0.0f },  // a mono sum into the left line
        { 0.0f, 0.6f, 0.2f, 0.6f, 0.2f },  // two independent lines
        { 0.5f, 0.6f, 0.2f, 0.5f, 0.1f },  // 0.5 x 0.5 x 0.8 + 0.5 x 0.6; 0.5 x 0.2
    };

    for (const auto& c : cases)
    {
        PingPongDelay delay;
        delay.prepare (44100.0, 2);
        float left = c.left, right = c.right;
        delay.processSample (left, right, 1.0f, 0.0f, c.pingPong, 1.0f);
        EXPECT_FLOAT_EQ (delay.readTap (0, 1.0f), c.expectedLineL) << "ping-pong " << c.pingPong;
        EXPECT_FLOAT_EQ (delay.readTap (1, 1.0f), c.expectedLineR) << "ping-pong " << c.pingPong;
    }

    // Full ping-pong with feedback: the first repeat leaves on the left, the second on the
    // right, the third on the left again.
    constexpr size_t d = 4410;
    // Mix 1, feedback 0.7, full ping-pong and dry 0; each check window below is the first half of
    // one repeat period.
    PingPongDelay delay;
    delay.prepare (44100.0, 2);
    delay.setDelayTime (static_cast<float> (d));
    std::vector<float> outL (4 * d + d / 2), outR (outL.size());

    for (size_t n = 0; n < outL.size(); ++n)
    {
        // The burst is sin (0.3 (n + 1)), so its first sample is non-zero and the first echo
        // starts exactly at d.
        float left = n < 64 ? std::sin (0.3f * static_cast<float> (n + 1)) : 0.0f, right = 0.0f;
        delay.processSample (left, right, 1.0f, 0.7f, 1.0f, 0.0f);
        outL[n] = left;
        outR[n] = right;
    }

    EXPECT_EQ (firstNonZero (outL), d);
    EXPECT_EQ (firstNonZero (outR), 2 * d);

    for (size_t repeat = 1; repeat <= 4; ++repeat)
    {
        const auto loud = repeat % 2 == 1 ? &outL : &outR;
        const auto quiet = repeat % 2 == 1 ? &outR : &outL;
        const size_t from = repeat * d, to = from + d / 2;
        EXPECT_GT (energy (*loud, from, to), 1.0e-3) << "repeat " << repeat;
        // The quiet side must stay below a billionth of the loud side's energy: the lines must not
        // leak into each other.
        EXPECT_LT (energy (*quiet, from, to), 1.0e-9 * energy (*loud, from, to)) << "repeat " << repeat;
    }
}

TEST (PingPongDelay, MonoUsesTheLeftLineOnly)
{
    PingPongDelay delay;
    delay.prepare (44100.0, 1);
    delay.setDelayTime (2.0f);

    std::vector<float> out;

    for (int n = 0; n < 8; ++n)
    {
        float left = n == 0 ? 1.0f : 0.0f, right = 0.25f;
        // Mix 0.5, no feedback, full ping-pong and dry 0.7, with the delay at 2 samples: the
        // impulse shows at once as 0.7 of dry and its echo two samples later.
        delay.processSample (left, right, 0.5f, 0.0f, 1.0f, 0.7f);
        EXPECT_EQ (right, 0.25f) << "the right sample is left alone";
        out.push_back (left);
    }

    EXPECT_FLOAT_EQ (out[0], 0.7f); // the dry gain acts at once
    EXPECT_EQ (firstNonZero ({ out.begin() + 1, out.end() }) + 1, 2u);
    // Even with full ping-pong a mono unit writes nothing into the right line.
    EXPECT_EQ (delay.readTap (1, 1.0f), 0.0f);
}

TEST (PingPongDelay, TimeChangesFollowTheCrossfadeRules)
{
    PingPongDelay delay;
    delay.prepare (44100.0, 2);

    const auto run = [&delay] (int samples)
    {
        for (int n = 0; n < samples; ++n)
        {
            float left = 0.0f, right = 0.0f;
            // Silent samples still advance the crossfade.
            delay.processSample (left, right, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    };

    // The first time after a reset is taken at once.
    delay.setDelayTime (1000.0f);
    EXPECT_FALSE (delay.crossfading);
    EXPECT_EQ (delay.currentDelay, 1000.0f);

    // Half a sample or less is ignored.
    delay.setDelayTime (1000.5f);
    delay.setDelayTime (999.5f);
    EXPECT_FALSE (delay.crossfading);
    EXPECT_EQ (delay.currentDelay, 1000.0f);
    delay.setDelayTime (nan);
    EXPECT_FALSE (delay.crossfading);

    // More starts a 30 ms crossfade (1323 samples at 44.1 kHz).
    delay.setDelayTime (1000.51f);
    EXPECT_TRUE (delay.crossfading);
    EXPECT_EQ (delay.targetDelay, 1000.51f);

    // A change during the crossfade is not taken...
    run (600);
    delay.setDelayTime (3000.0f);
    EXPECT_EQ (delay.targetDelay, 1000.51f);

    int samples = 600;
    while (delay.crossfading && samples < 2000)
    {
        run (1);
        ++samples;
    }

    // The crossfade lasts 1323 samples, one over fadeStep, and ends with its target as the current
    // delay.
    EXPECT_NEAR (samples, 1323, 1);
    EXPECT_EQ (delay.currentDelay, 1000.51f);

    // ...but by the first call after it has ended.
    delay.setDelayTime (3000.0f);
    EXPECT_TRUE (delay.crossfading);
    EXPECT_EQ (delay.targetDelay, 3000.0f);

    // A reset makes the next time jump again.
    delay.reset();
    // The reset also ends the crossfade started above.
    EXPECT_FALSE (delay.crossfading);
    delay.setDelayTime (500.0f);
    EXPECT_FALSE (delay.crossfading);
    EXPECT_EQ (delay.currentDelay, 500.0f);
}

TEST (PingPongDelay, TimeChangeCrossfadesWithoutAClick)
{
    // A sine echoes at 100 ms, then the time moves to 150 ms: a jump would tear the waveform,
    // the crossfade keeps each step within what the sine itself does.
    constexpr double rate = 44100.0, frequency = 440.0;
    PingPongDelay delay;
    delay.prepare (rate, 2);
    delay.setDelayTime (4410.0f);

    const auto input = tovalix::test::makeSine (frequency, rate, 44100);
    std::vector<float> out (input.size());

    for (size_t n = 0; n < input.size(); ++n)
    {
        if (n == 22050)
            delay.setDelayTime (6615.0f);

        float left = input[n], right = 0.0f;
        delay.processSample (left, right, 1.0f, 0.0f, 0.0f, 0.0f);
        out[n] = left;
    }

    // The largest step between neighbouring samples, over steady echoes and over the 1400 samples
    // from the change, which cover the 1323-sample fade.
    float steadyStep = 0.0f, changeStep = 0.0f;

    for (size_t n = 15000; n < 22050; ++n)
        steadyStep = std::max (steadyStep, std::abs (out[n] - out[n - 1]));
    for (size_t n = 22050; n < 22050 + 1400; ++n)
        changeStep = std::max (changeStep, std::abs (out[n] - out[n - 1]));

    EXPECT_LT (changeStep, 1.05f * steadyStep);

    // Afterwards the repeat is the sine 6615 samples late (only the filters' phase differs, as
    // before the change).
    const auto before = tovalix::test::fitTone ({ out.begin() + 11025, out.begin() + 22050 }, 0, frequency, rate);
    const auto after = tovalix::test::fitTone ({ out.begin() + 33075, out.end() }, 0, frequency, rate);
    // Between the two fits the sine advances 33075 - 11025 = 22050 samples while the echo falls
    // back 6615 - 4410 = 2205, so the expected turn is 2 pi x 440 x 19845 / 44100 = 2 pi x 198, a
    // whole number of cycles.
    const double expectedTurn = 2.0 * M_PI * frequency * (static_cast<double> (33075 - 11025) - (6615.0 - 4410.0)) / rate;
    EXPECT_NEAR (std::abs (after), std::abs (before), 1.0e-4);
    EXPECT_NEAR (std::remainder (std::arg (after) - std::arg (before) - expectedTurn, 2.0 * M_PI), 0.0, 1.0e-3);
}

TEST (PingPongDelay, LinesStayCleanOfTinyAndNonFiniteValues)
{
    PingPongDelay delay;
    delay.prepare (44100.0, 2);
    delay.setDelayTime (1.0f);

    float left = 1.0e-16f, right = -5.0e-16f;
    delay.processSample (left, right, 1.0f, 0.0f, 0.0f, 1.0f);
    // Inputs this small must reach the lines as exact zeros, not denormals.
    EXPECT_EQ (std::fpclassify (delay.buffers[0][0]), FP_ZERO);
    EXPECT_EQ (std::fpclassify (delay.buffers[1][0]), FP_ZERO);

    left = nan;
    right = 0.5f;
    // A NaN input, with NaN feedback, must reach the left line as zero.
    delay.processSample (left, right, 1.0f, nan, 1.0f, 1.0f);
    EXPECT_EQ (std::fpclassify (delay.buffers[0][1]), FP_ZERO);

    for (int n = 0; n < 1000; ++n)
    {
        left = 0.1f;
        right = -0.1f;
        delay.processSample (left, right, 0.5f, 0.5f, 0.3f, 1.0f);
        ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << n;
    }
}

TEST (PingPongDelay, DoesNothingBeforePrepare)
{
    PingPongDelay delay;
    delay.setDelayTime (100.0f);
    float left = 0.5f, right = -0.5f;
    delay.processSample (left, right, 1.0f, 0.5f, 0.5f, 0.3f);
    EXPECT_EQ (left, 0.5f);
    EXPECT_EQ (right, -0.5f);
    EXPECT_EQ (delay.readTap (0, 1.0f), 0.0f);
    EXPECT_EQ (delay.getLength(), 0);
}

//==============================================================================
/** The first sample at which a bare juce::Reverb, with the wet-only settings the unit uses,
    answers an impulse on the left input: on the left and on the right output.
*/
std::pair<size_t, size_t> bareReverbLatency (double sampleRate)
{
    juce::Reverb reverb;
    juce::Reverb::Parameters parameters;
    parameters.roomSize = 0.6f;
    parameters.damping = 0.4f;
    parameters.wetLevel = 0.5f;
    parameters.dryLevel = 0.0f;
    parameters.width = 1.0f;
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);
    reverb.setSampleRate (sampleRate);

    std::vector<float> left (8192, 0.0f), right (8192, 0.0f);
    left[0] = 1.0f;
    reverb.processStereo (left.data(), right.data(), static_cast<int> (left.size()));
    // A position of 8192, the buffer size, means that output stayed silent throughout.
    return { firstNonZero (left), firstNonZero (right) };
}

struct ReverbRun
{
    std::vector<float> left, right;
};

/** Runs a unit over a signal in blocks, with per-sample send and dry gains. */
ReverbRun runReverb (PreDelayReverb& reverb, std::vector<float> left, std::vector<float> right,
                     const std::vector<float>& send, const std::vector<float>& dry, int blockSize)
{
    // The channels come by value, so the caller's vectors stay as they were; an empty right vector
    // is passed as null, the last block may be shorter, and send and dry are read from the block's
    // offset.
    const auto total = static_cast<int> (left.size());

    for (int offset = 0; offset < total; offset += blockSize)
    {
        const auto o = static_cast<size_t> (offset);
        reverb.process (left.data() + o, right.empty() ? nullptr : right.data() + o,
                        std::min (blockSize, total - offset), send.data() + o, dry.data() + o);
    }

    return { std::move (left), std::move (right) };
}

TEST (PreDelayReverb, WetArrives20msLaterThanFromTheBareReverberator)
{
    struct Case
    {
        double sampleRate;
        size_t preDelay; // 20 ms, by hand
    };

    for (const auto& c : { Case { 44100.0, 882 }, Case { 48000.0, 960 } })
    {
        const auto [bareLeft, bareRight] = bareReverbLatency (c.sampleRate);
        ASSERT_LT (bareLeft, 8192u);

        PreDelayReverb reverb;
        reverb.prepare (c.sampleRate, 2);
        EXPECT_EQ (static_cast<size_t> (reverb.preDelaySamples), c.preDelay);

        std::vector<float> left (8192 + c.preDelay, 0.0f), right (left.size(), 0.0f);
        left[0] = 1.0f;
        const std::vector<float> send (left.size(), 1.0f), dry (left.size(), 0.0f);
        const auto out = runReverb (reverb, left, right, send, dry, 32);

        // Send 1 and dry 0 make the output all wet, so each side's first sound is the bare
        // reverb's latency plus the pre-delay.
        EXPECT_EQ (firstNonZero (out.left), bareLeft + c.preDelay) << c.sampleRate;
        EXPECT_EQ (firstNonZero (out.right), bareRight + c.preDelay) << c.sampleRate;
    }
}

TEST (PreDelayReverb, SendActsThroughThePreDelayAndDryAtOnce)
{
    constexpr size_t length = 8000, change = 3000;
    const auto noiseL = makeNoise (length, 1), noiseR = makeNoise (length, 2);
    const std::vector<float> full (length, 1.0f), dryOne (length, 1.0f);

    auto sendCut = full;
    std::fill (sendCut.begin() + change, sendCut.end(), 0.0f);
    auto dryCut = dryOne;
    std::fill (dryCut.begin() + change, dryCut.end(), 0.5f);

    const auto run = [&] (const std::vector<float>& send, const std::vector<float>& dry)
    {
        PreDelayReverb reverb;
        reverb.prepare (44100.0, 2);
        return runReverb (reverb, noiseL, noiseR, send, dry, 32);
    };

    // Three runs from fresh units that differ only in a cut at sample 3000: none, the send dropped
    // to 0, or the dry dropped to 0.5.
    const auto reference = run (full, dryOne);
    const auto lateSend = run (sendCut, dryOne);
    const auto lateDry = run (full, dryCut);

    const auto firstDifference = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        return static_cast<size_t> (std::mismatch (a.begin(), a.end(), b.begin()).first - a.begin());
    };

    // The cut reaches the reverberator 882 samples later, which answers after its own latency.
    const auto [bareLeft, bareRight] = bareReverbLatency (44100.0);
    EXPECT_EQ (firstDifference (reference.left, lateSend.left), change + 882 + bareLeft);
    EXPECT_EQ (firstDifference (reference.right, lateSend.right), change + 882 + bareRight);
    // The dry cut changes the output on the very sample it arrives.
    EXPECT_EQ (firstDifference (reference.left, lateDry.left), change);
    EXPECT_EQ (firstDifference (reference.right, lateDry.right), change);
}

TEST (PreDelayReverb, WithoutSendTheOutputIsTheScaledDryInput)
{
    PreDelayReverb reverb;
    reverb.prepare (44100.0, 2);
    const auto left = makeNoise (2000, 3), right = makeNoise (2000, 4);
    const std::vector<float> send (2000, 0.0f), dry (2000, 0.7f);
    const auto out = runReverb (reverb, left, right, send, dry, 32);

    for (size_t n = 0; n < left.size(); ++n)
    {
        ASSERT_EQ (out.left[n], 0.7f * left[n]) << n;
        ASSERT_EQ (out.right[n], 0.7f * right[n]) << n;
    }

    // The peak ignores the dry path: it stays 0 here while the output is 0.7 of noise.
    EXPECT_EQ (reverb.peak, 0.0f);
}

TEST (PreDelayReverb, TakesBlocksOfAnyLength)
{
    const auto left = makeNoise (4000, 5), right = makeNoise (4000, 6);
    std::vector<float> send (4000), dry (4000);

    for (size_t n = 0; n < send.size(); ++n)
    {
        // Send sweeps smoothly between 0 and 1 and dry follows as 1 - 0.3 send, so both change
        // inside every block.
        send[n] = 0.5f + 0.5f * std::sin (0.001f * static_cast<float> (n));
        dry[n] = 1.0f - 0.3f * send[n];
    }

    for (int channels : { 1, 2 })
    {
        PreDelayReverb reference;
        reference.prepare (48000.0, channels);
        const auto expected = runReverb (reference, left, right, send, dry, 32);

        // Block sizes that do and do not divide 4000, from 1 up to a single block, must give the
        // same bits and the same peak as blocks of 32.
        for (int blockSize : { 1, 7, 33, 100, 4000 })
        {
            PreDelayReverb reverb;
            reverb.prepare (48000.0, channels);
            const auto out = runReverb (reverb, left, right, send, dry, blockSize);
            EXPECT_EQ (out.left, expected.left) << channels << " channels, blocks of " << blockSize;
            EXPECT_EQ (out.right, expected.right) << channels << " channels, blocks of " << blockSize;
            EXPECT_EQ (reverb.peak, reference.peak);
        }
    }
}

TEST (PreDelayReverb, MonoLeavesTheRightChannelAlone)
{
    const auto left = makeNoise (3000, 7), right = makeNoise (3000, 8);
    const std::vector<float> send (3000, 1.0f), dry (3000, 0.0f);

    PreDelayReverb mono;
    mono.prepare (44100.0, 1);
    const auto out = runReverb (mono, left, right, send, dry, 32);
    EXPECT_EQ (out.right, right);

    // A stereo unit given no right channel runs mono on the left, like a mono unit.
    PreDelayReverb stereo;
    stereo.prepare (44100.0, 2);
    const auto leftOnly = runReverb (stereo, left, {}, send, dry, 32);
    EXPECT_EQ (leftOnly.left, out.left);

    // With dry 0 the output is the wet signal, and the peak its largest magnitude.
    float largest = 0.0f;
    for (float x : out.left)
        largest = std::max (largest, std::abs (x));
    EXPECT_GT (largest, 0.0f);
    EXPECT_EQ (mono.peak, largest);
}

TEST (PreDelayReverb, ParametersAreLimitedAndNaNCountsAsZero)
{
    const auto left = makeNoise (6000, 9), right = makeNoise (6000, 10);
    const std::vector<float> send (6000, 1.0f), dry (6000, 1.0f);

    struct Case
    {
        float size, damping, sameSize, sameDamping;
    };

    // Size and damping are held to [0, 1] with NaN as 0, checked by comparing output with the held
    // pair: 7 and 2 become 1 and 1, -1 becomes 0, and the infinities go to their ends.
    const Case cases[] = {
        { nan, nan, 0.0f, 0.0f },
        { inf, -inf, 1.0f, 0.0f },
        { 7.0f, 2.0f, 1.0f, 1.0f },
        { -1.0f, 0.5f, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        PreDelayReverb a, b;
        a.prepare (44100.0, 2);
        b.prepare (44100.0, 2);
        a.setParameters (c.size, c.damping);
        b.setParameters (c.sameSize, c.sameDamping);

        const auto outA = runReverb (a, left, right, send, dry, 32);
        const auto outB = runReverb (b, left, right, send, dry, 32);
        EXPECT_EQ (outA.left, outB.left) << c.size << ", " << c.damping;
        EXPECT_TRUE (std::all_of (outA.left.begin(), outA.left.end(), [] (float x) { return std::isfinite (x); }));
    }
}

TEST (PreDelayReverb, PrepareAndResetState)
{
    struct Case
    {
        double sampleRate;
        int channels, expectedPreDelay, expectedLength, expectedChannels;
    };

    // The pre-delay is 20 ms of samples and its line the next power of two: 882 to 1024, 1920 to
    // 2048, and 20000 at the 1 MHz cap to 32768; unusable rates count as 44100 and channels are
    // held to 1 or 2.
    const Case cases[] = {
        { 44100.0, 2, 882, 1024, 2 },
        { 96000.0, 1, 1920, 2048, 1 },
        { 0.0, 0, 882, 1024, 1 },
        { nanDouble, 5, 882, 1024, 2 },
        { 1.0e12, 2, 20000, 32768, 2 },  // held at 1 MHz, within juce::Reverb's integer tunings
    };

    for (const auto& c : cases)
    {
        PreDelayReverb reverb;
        reverb.prepare (c.sampleRate, c.channels);
        EXPECT_EQ (reverb.preDelaySamples, c.expectedPreDelay) << c.sampleRate;
        expectPrepared (reverb, reverb.preDelayBuffers, c.expectedLength, c.expectedChannels);
    }

    // A reset silences the pre-delay and the reverberator: the output is dry again.
    PreDelayReverb reverb;
    reverb.prepare (44100.0, 2);
    const auto loud = makeNoise (3000, 11);
    const std::vector<float> send (3000, 1.0f), dry (3000, 1.0f), noSend (3000, 0.0f);
    runReverb (reverb, loud, loud, send, dry, 32);
    EXPECT_GT (reverb.peak, 0.0f);

    reverb.reset();
    EXPECT_EQ (reverb.peak, 0.0f);
    // With send 0 anything beyond the dry input would be old audio, so an output equal to the
    // input shows that reset cleared both the pre-delay line and the reverb tail.
    const auto out = runReverb (reverb, loud, loud, noSend, dry, 32);
    EXPECT_EQ (out.left, loud);
}

TEST (PreDelayReverb, DoesNothingBeforePrepare)
{
    PreDelayReverb reverb;
    auto left = makeNoise (64, 12);
    const auto original = left;
    const std::vector<float> send (64, 1.0f), dry (64, 0.5f);
    // Even the dry gain of 0.5 is not applied before prepare.
    reverb.process (left.data(), nullptr, 64, send.data(), dry.data());
    EXPECT_EQ (left, original);
}

//==============================================================================
/** Output of a pitch shifter for a signal on both channels. */
std::vector<float> shift (PitchShifter& shifter, std::vector<float> signal, float semitones)
{
    for (auto& x : signal)
    {
        // Both channels get the same sample; only the left result is kept.
        float right = x;
        shifter.processSample (x, right, semitones);
    }

    return signal;
}

TEST (PitchShifter, ZeroSemitonesPassesTheSignalBitIdentical)
{
    for (int channels : { 1, 2 })
    {
        PitchShifter shifter;
        shifter.prepare (44100.0, channels);
        const auto left = makeNoise (5000, 13), right = makeNoise (5000, 14);

        for (size_t n = 0; n < left.size(); ++n)
        {
            float l = left[n], r = right[n];
            // +0 and -0 alternate so that both must count as no shift.
            shifter.processSample (l, r, n % 2 == 0 ? 0.0f : -0.0f);
            ASSERT_EQ (l, left[n]) << n;
            ASSERT_EQ (r, right[n]) << n;
        }

        // ...while still writing them into the lines.
        const auto newest = static_cast<size_t> ((shifter.writeIndex - 1) & shifter.mask);
        EXPECT_EQ (shifter.buffers[0][newest], left.back());
        EXPECT_EQ (shifter.buffers[1][newest], channels == 2 ? right.back() : 0.0f);
    }
}

TEST (PitchShifter, WetShareRisesSmoothlyToFullAtHalfASemitone)
{
    // An impulse into silent lines: the taps read silence, so the output is 1 - wet.
    struct Case
    {
        float semitones, expectedWet;
    };

    // Wet is 3t^2 - 2t^3 with t = |semitones| / 0.5, held at 1 from half a semitone: 0.25 gives t
    // = 0.5 and 0.25 x 2 = 0.5, 0.4 gives t = 0.8 and 0.64 x 1.4 = 0.896.
    const Case cases[] = {
        { 0.25f, 0.5f },
        { -0.25f, 0.5f },
        { 0.1f, 0.104f },  // t = 0.2: (3 - 0.4) x 0.04
        { 0.4f, 0.896f },
        { 0.5f, 1.0f },
        { 7.0f, 1.0f },
        { nan, 0.0f },     // an unknown shift counts as none
    };

    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (44100.0, 2);
        float left = 1.0f, right = -1.0f;
        shifter.processSample (left, right, c.semitones);
        EXPECT_NEAR (1.0f - left, c.expectedWet, 1.0e-6f) << c.semitones;
        // The right sample, -1, comes back as -(1 - wet).
        EXPECT_NEAR (1.0f + right, c.expectedWet, 1.0e-6f) << c.semitones;
    }
}

TEST (PitchShifter, MovesASinesSpectralPeak)
{
    struct Case
    {
        float semitones;
        double expectedFrequency;
    };

    const Case cases[] = {
        { 12.0f, 880.0 },
        { -12.0f, 220.0 },
        { 7.0f, 659.2551 }, // 440 x 2^(7/12)
    };

    constexpr double rate = 44100.0;

    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (rate, 2);
        const auto out = shift (shifter, tovalix::test::makeSine (440.0, rate, 44100), c.semitones);

        // The search for the strongest line spans 100 Hz to 2000 Hz, which covers 220, 659 and 880
        // Hz.
        const auto [best, bestMagnitude] = tovalix::test::strongestLine (out, 4410, 100.0, 2000.0, rate);

        // The output is made of grains whose phases jump at each wrap: its spectrum is a comb of
        // lines 50 Hz apart (two taps, a 40 ms window), and the strongest one lies within a
        // quarter of that spacing of the shifted pitch.
        EXPECT_NEAR (best, c.expectedFrequency, 12.5) << c.semitones << " semitones";
        EXPECT_LT (toDecibels (windowedMagnitude (out, 4410, 440.0, rate) / bestMagnitude), -20.0)
            << c.semitones << " semitones: the original pitch is gone";
    }
}

TEST (PitchShifter, WrappedPhaseStaysBelowOne)
{
    // From phase 0 a tiny upward shift steps the phase to about -3e-8, whose wrap
    // x - floor (x) rounds to exactly 1 in single precision.
    PitchShifter shifter;
    shifter.prepare (44100.0, 2);
    float left = 0.0f, right = 0.0f;
    shifter.processSample (left, right, 0.001f);
    EXPECT_GE (shifter.phase, 0.0f);
    EXPECT_LT (shifter.phase, 1.0f);

    // Each shift, non-finite and huge ones included, runs 20000 samples after a reset, with the
    // phase kept in [0, 1) and the output finite on every sample.
    for (float semitones : { 0.001f, 0.0001f, -0.001f, 0.3f, 12.0f, -12.0f, 120.0f, 1.0e6f, inf, -inf, nan })
    {
        shifter.reset();

        for (int n = 0; n < 20000; ++n)
        {
            left = 0.5f;
            right = -0.5f;
            shifter.processSample (left, right, semitones);
            ASSERT_TRUE (shifter.phase >= 0.0f && shifter.phase < 1.0f) << semitones << " at " << n << ": " << shifter.phase;
            ASSERT_TRUE (std::isfinite (left) && std::isfinite (right)) << semitones;
        }
    }
}

TEST (PitchShifter, PrepareSizesTheLinesForA40msWindow)
{
    struct Case
    {
        double sampleRate;
        int channels;
        float expectedWindow;
        int expectedLength, expectedChannels;
    };

    // The window is 40 ms and the line the next power of two above it: 1764 gives 2048, 3840 gives
    // 4096, and 64 at 1 kHz gives 128.
    const Case cases[] = {
        { 44100.0, 2, 1764.0f, 2048, 2 },
        { 96000.0, 1, 3840.0f, 4096, 1 },
        { 1000.0, 2, 64.0f, 128, 2 },    // the window is at least 64 samples
        { 0.0, 0, 1764.0f, 2048, 1 },
        { nanDouble, 9, 1764.0f, 2048, 2 },
    };

    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (c.sampleRate, c.channels);
        EXPECT_EQ (shifter.windowSamples, c.expectedWindow) << c.sampleRate;
        expectPrepared (shifter, shifter.buffers, c.expectedLength, c.expectedChannels);
    }
}

TEST (PitchShifter, MonoLeavesTheRightSampleAloneAndNothingHappensBeforePrepare)
{
    PitchShifter unprepared;
    float left = 0.3f, right = 0.6f;
    unprepared.processSample (left, right, 12.0f);
    EXPECT_EQ (left, 0.3f);
    EXPECT_EQ (right, 0.6f);

    PitchShifter mono;
    mono.prepare (44100.0, 1);

    for (int n = 0; n < 3000; ++n)
    {
        left = std::sin (0.05f * static_cast<float> (n));
        right = 0.6f;
        mono.processSample (left, right, 5.0f);
        ASSERT_EQ (right, 0.6f);
    }
}

//==============================================================================
// The block forms against the one-sample form, over blocks of every length from 1 to 32.

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    // Sizes first, then raw bytes, so -0 against 0 and NaN payloads count as differences that ==
    // would hide or invent.
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

/** Runs noise through two units prepared alike: one in blocks of 1, 2, ..., 32, 1, 2, ...
    samples (processBlock (unit, start, left, right or null, length)), the other one sample at a
    time (processSample (unit, index, left, right)), and expects the same bits out and in the
    lines. Without a right buffer the one-sample form gets silence on the right.
*/
template <typename Unit, typename ProcessBlock, typename ProcessSample>
void expectBlocksMatchSingleSamples (Unit& blocks, Unit& samples, bool withRight, size_t length,
                                     ProcessBlock&& processBlock, ProcessSample&& processSample)
{
    auto left = makeNoise (length, 31), right = makeNoise (length, 32);
    auto sampleLeft = left, sampleRight = right;
    size_t blockLength = 1;

    // Block lengths run 1, 2, ..., 32 and start over, so every length from 1 to 32 is used at
    // changing start positions.
    for (size_t start = 0; start < length; start += blockLength, blockLength = blockLength % 32 + 1)
    {
        const size_t n = std::min (blockLength, length - start);
        // The block form runs first on each stretch, then the one-sample form over the same
        // indices; the ping-pong test's processSample relies on that order.
        processBlock (blocks, start, left.data() + start, withRight ? right.data() + start : nullptr, static_cast<int> (n));

        for (size_t j = start; j < start + n; ++j)
        {
            // Without a right buffer neither form changes the right vector, so the right
            // comparison then holds the noise against itself.
            float r = withRight ? sampleRight[j] : 0.0f;
            processSample (samples, j, sampleLeft[j], r);

            if (withRight)
                sampleRight[j] = r;
        }
    }

    EXPECT_TRUE (sameBits (left, sampleLeft));
    EXPECT_TRUE (sameBits (right, sampleRight));
    // Both lines are compared even for mono units, whose right lines must stay alike too.
    EXPECT_TRUE (sameBits (blocks.buffers[0], samples.buffers[0]));
    EXPECT_TRUE (sameBits (blocks.buffers[1], samples.buffers[1]));
    EXPECT_EQ (blocks.writeIndex, samples.writeIndex);
}

TEST (PingPongDelay, BlockFormMatchesTheOneSampleFormBitForBit)
{
    constexpr size_t length = 30000;
    std::vector<float> mix (length), feedback (length), pingPong (length), dryGain (length);

    for (size_t n = 0; n < length; ++n)
    {
        const auto t = static_cast<float> (n) / static_cast<float> (length);
        mix[n] = 0.5f + 0.5f * std::sin (7.0f * t);
        feedback[n] = 0.85f * t;
        pingPong[n] = 0.5f + 0.5f * std::sin (3.0f * t);
        dryGain[n] = 1.0f - 0.3f * mix[n];
    }

    // The delay time is set at block starts, as the engine sets it once per chunk: two
    // crossfades and a change that arrives during one.
    const auto timeAt = [] (size_t n) { return n < 6000 ? 1000.0f : (n < 6500 ? 1700.5f : (n < 20000 ? 2400.0f : 900.25f)); };
    size_t lastBlockStart = 0;

    const auto processBlock = [&] (PingPongDelay& delay, size_t start, float* left, float* right, int n)
    {
        delay.setDelayTime (timeAt (start));
        delay.process (left, right, mix.data() + start, feedback.data() + start, pingPong.data() + start, dryGain.data() + start, n);
        // The one-sample form sets the time when it reaches the index the current block started
        // at, which works because the block form processes each stretch first.
        lastBlockStart = start;
    };

    const auto processSample = [&] (PingPongDelay& delay, size_t j, float& left, float& right)
    {
        if (j == lastBlockStart)
            delay.setDelayTime (timeAt (j));

        delay.processSample (left, right, mix[j], feedback[j], pingPong[j], dryGain[j]);
    };

    for (int channels : { 1, 2 })
    {
        for (bool withRight : { true, false })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels" << (withRight ? "" : ", no right buffer"));
            PingPongDelay blocks, samples;
            blocks.prepare (48000.0, channels);
            samples.prepare (48000.0, channels);
            expectBlocksMatchSingleSamples (blocks, samples, withRight, length, processBlock, processSample);
            EXPECT_EQ (blocks.currentDelay, samples.currentDelay);
            EXPECT_EQ (blocks.peak, samples.peak);
            // A peak above 0 shows the two units were not compared while both silent.
            EXPECT_GT (blocks.peak, 0.0f);
        }
    }
}

TEST (PitchShifter, BlockFormMatchesTheOneSampleFormBitForBit)
{
    constexpr size_t length = 20000;

    // Stretches of no shift (the lines are only written), a slow sweep through 0, and jumps.
    std::vector<float> semitones (length);

    for (size_t n = 0; n < length; ++n)
    {
        const auto t = static_cast<float> (n) / static_cast<float> (length);
        // From 12000 the shift comes in 700-sample stretches: every third has none and the others
        // follow -12 + 24 t, from 2.4 up to 12, so the unit keeps switching between passing and
        // shifting.
        semitones[n] = n < 3000 ? 0.0f : (n < 12000 ? 14.0f * std::sin (5.0f * t) : (n / 700 % 3 == 0 ? 0.0f : -12.0f + 24.0f * t));
    }

    const auto processBlock = [&] (PitchShifter& shifter, size_t start, float* left, float* right, int n)
    {
        shifter.process (left, right, semitones.data() + start, n);
    };

    const auto processSample = [&] (PitchShifter& shifter, size_t j, float& left, float& right)
    {
        shifter.processSample (left, right, semitones[j]);
    };

    for (int channels : { 1, 2 })
    {
        for (bool withRight : { true, false })
        {
            SCOPED_TRACE (testing::Message() << channels << " channels" << (withRight ? "" : ", no right buffer"));
            PitchShifter blocks, samples;
            blocks.prepare (44100.0, channels);
            samples.prepare (44100.0, channels);
            expectBlocksMatchSingleSamples (blocks, samples, withRight, length, processBlock, processSample);
            // Equal phase shows both forms advanced the grains by the same steps.
            EXPECT_EQ (blocks.phase, samples.phase);
        }
    }
}

//==============================================================================
TEST (EffectUnits, ProcessingDoesNotAllocate)
{
    PingPongDelay delay;
    PreDelayReverb reverb;
    PitchShifter shifter;
    delay.prepare (48000.0, 2);
    reverb.prepare (48000.0, 2);
    shifter.prepare (48000.0, 2);

    auto left = makeNoise (1000, 15), right = makeNoise (1000, 16);
    const std::vector<float> send (1000, 0.5f), dry (1000, 0.85f);

    // From here on the counter must see no allocation: processing, delay-time changes every 100
    // samples over divisions 0 to 6, a reverb parameter change, one 1000-sample reverb block and
    // the three resets.
    tovalix::test::ScopedAllocationCounter allocations;

    for (size_t n = 0; n < left.size(); ++n)
    {
        if (n % 100 == 0)
            delay.setDelayTime (static_cast<float> (getSyncedDelayTime (static_cast<int> (n / 100) % 7, 128.0, 48000.0)));

        delay.processSample (left[n], right[n], 0.5f, 0.6f, 0.4f, 0.85f);
        // The shifter takes the delay's output, so the two units run chained on the same samples.
        shifter.processSample (left[n], right[n], 3.0f);
    }

    reverb.setParameters (0.8f, 0.3f);
    reverb.process (left.data(), right.data(), 1000, send.data(), dry.data());
    delay.reset();
    reverb.reset();
    shifter.reset();

    EXPECT_EQ (allocations.getCount(), 0u);
}
} // namespace
