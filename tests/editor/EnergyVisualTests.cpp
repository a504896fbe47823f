/*
 * Tests EnergyVisual by reaching into its private state through the EnergyVisualTestAccess friend:
 * a test sets energy, clock, timers or pool slots directly, calls update(dt) or paint(), and then
 * inspects the pools or the painted pixels. Pool slots count as live while their age is
 * non-negative. expectedParticle rebuilds spawns from a juce::Random made with the shared seed, so
 * those tests depend on the draw order inside the visual. The painting tests compare whole images,
 * either against each other or against a reference render at several scales and window placements.
 */
#include "editor/EnergyVisual.h"

#include "helpers/AllocationCounter.h"

#include "DisplayWidgetChecks.h"
#include "PixelChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zuvo
{
// Returns references into EnergyVisual's private members so a test can both read and overwrite
// them, and forwards the static geometry helpers with their arguments unchanged.
struct EnergyVisualTestAccess
{
    using Rings = std::array<EnergyVisual::Ring, EnergyVisual::numRings>;
    using Particles = std::array<EnergyVisual::Particle, EnergyVisual::numParticles>;

    static float& energy (EnergyVisual& v) { return v.energy; }
    static float& time (EnergyVisual& v) { return v.time; }
    static float& ringTimer (EnergyVisual& v) { return v.ringTimer; }
    static float& spawnAccumulator (EnergyVisual& v) { return v.spawnAccumulator; }
    static Rings& rings (EnergyVisual& v) { return v.rings; }
    static Particles& particles (EnergyVisual& v) { return v.particles; }

    static juce::Point<float> orbCentre (float w, float h, float e, float t) { return EnergyVisual::getOrbCentre (w, h, e, t); }
    static float orbRadius (float w, float h, float e, float t) { return EnergyVisual::getOrbRadius (w, h, e, t); }
    static juce::Path ringShape (int shape, juce::Point<float> c, float r, float rotation)
    {
        // The int is cast straight to RingShape so tests can pass numbers outside the named
        // shapes, such as 5, -1 or 1000.
        return EnergyVisual::makeRingShape (static_cast<RingShape> (shape), c, r, rotation);
    }
};
} // namespace zuvo

namespace
{
using zuvo::EnergyVisual;
using Access = zuvo::EnergyVisualTestAccess;

// The geometry expectations below derive from this size; the shorter side is 172, so for example
// 0.09 × 172 = 15.48.
constexpr int designWidth = 172;
constexpr int designHeight = 208;
// The replay tests build a reference juce::Random from this value and expect its draws to match
// the visual's own, so it must stay equal to the seed the visual starts from.
constexpr juce::int64 seed = 0x4b713577;

// Works for both the ring pool and the particle pool. A slot is live when its age is non-negative,
// and the tests free a slot by setting its age to -1.
int countLive (const auto& pool)
{
    int n = 0;
    for (const auto& item : pool)
        n += item.age >= 0.0f ? 1 : 0;
    return n;
}

/** Slots whose age equals dt after an update were spawned in that update. */
int countSpawnedThisTick (const Access::Particles& pool, float dt)
{
    // The 1e-7 tolerance only absorbs float rounding. A particle from an earlier tick has already
    // aged by at least one more step, so it cannot match.
    int n = 0;
    for (const auto& p : pool)
        n += (p.age >= 0.0f && std::abs (p.age - dt) < 1.0e-7f) ? 1 : 0;
    return n;
}

/** The particle that a spawn at energy e must make from the next six draws, moved on by dt. */
EnergyVisual::Particle expectedParticle (juce::Random& r, float e, float dt)
{
    // Draws are taken in the order life, x, vx, vy, size, hue, which must be the order the visual
    // consumes them, or every later particle shifts.
    const double r1 = r.nextFloat(), r2 = r.nextFloat(), r3 = r.nextFloat();
    const double r4 = r.nextFloat(), r5 = r.nextFloat(), r6 = r.nextFloat();

    EnergyVisual::Particle p;
    p.age = dt;
    // At e = 0 this spans 0.7 × 2.6 = 1.82 to 1.3 × 2.6 = 3.38, the bounds checked in the at-rest
    // test. At e = 1 it shrinks to roughly 0.77 to 1.43.
    p.life = static_cast<float> ((0.7 + 0.6 * r1) * (2.6 - 1.49999988 * e));
    p.vx = static_cast<float> (0.06 * (r3 - 0.5));
    // A negative vy means upward. At e = 1 the speed factor is 0.95, so vy lies between about
    // -0.71 and -1.19 display heights a second.
    p.vy = static_cast<float> (-(0.75 + 0.5 * r4) * (0.18 + 0.77 * e));
    // Positions are fractions of the display. A new particle starts just below the bottom at y =
    // 1.02, within x 0.08 to 0.92, and has already moved one dt because it ages in the tick that
    // spawns it.
    p.x = static_cast<float> (0.08 + 0.84 * r2 + p.vx * dt);
    p.y = static_cast<float> (1.02 + p.vy * dt);
    p.size = static_cast<float> (1.0 + r5 * (1.0 + 2.0 * e));
    p.hue = static_cast<float> (r6);
    return p;
}

void expectSameParticle (const EnergyVisual::Particle& actual, const EnergyVisual::Particle& expected, int index)
{
    // The 1e-5 tolerance covers the gap between the double arithmetic here and the float
    // arithmetic in the visual.
    constexpr float tol = 1.0e-5f;
    EXPECT_NEAR (actual.age, expected.age, tol) << "particle " << index;
    EXPECT_NEAR (actual.life, expected.life, tol) << "particle " << index;
    EXPECT_NEAR (actual.x, expected.x, tol) << "particle " << index;
    EXPECT_NEAR (actual.y, expected.y, tol) << "particle " << index;
    EXPECT_NEAR (actual.vx, expected.vx, tol) << "particle " << index;
    EXPECT_NEAR (actual.vy, expected.vy, tol) << "particle " << index;
    EXPECT_NEAR (actual.size, expected.size, tol) << "particle " << index;
    EXPECT_NEAR (actual.hue, expected.hue, tol) << "particle " << index;
}

struct EnergyVisualTest : ::testing::Test
{
    EnergyVisual visual;

    // Sizes the display to the design size so pixel positions in the tests line up with the
    // fractions used by particles.
    EnergyVisualTest() { visual.setSize (designWidth, designHeight); }

    juce::Image paint()
    {
        // Paints into a cleared software ARGB image of the component's current size, so untouched
        // pixels keep alpha 0.
        juce::Image image (juce::Image::ARGB, visual.getWidth(), visual.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        visual.paint (g);
        return image;
    }
};

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Images of different sizes count as different. Otherwise every pixel must match exactly, with
    // no tolerance.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

TEST_F (EnergyVisualTest, StartsEmptyOnClassicAndLetsClicksThrough)
{
    EXPECT_EQ (visual.theme, &zuvo::findGenreTheme ("Classic"));
    // The shared helper checks display-only behaviour under the given title.
    tovalix::test::expectDisplayOnly (visual, "Energy display");

    EXPECT_EQ (countLive (Access::rings (visual)), 0);
    EXPECT_EQ (countLive (Access::particles (visual)), 0);
    for (const auto& p : Access::particles (visual))
    {
        // Free slots still hold a life and size of 1, not zero.
        EXPECT_EQ (p.life, 1.0f);
        EXPECT_EQ (p.size, 1.0f);
    }
}

TEST_F (EnergyVisualTest, FirstParticlesFollowTheSeededDrawsInOrder)
{
    // Energy 1 after one step of 0.1 s; 90 particles a second owe 9 at once.
    visual.targetEnergy = 1.0f;
    visual.update (0.1f);
    // A single step of 0.1 s is enough for energy to land exactly on the target.
    ASSERT_EQ (Access::energy (visual), 1.0f);

    juce::Random reference (seed);
    const auto& pool = Access::particles (visual);
    ASSERT_EQ (countLive (pool), 9);

    // Spawns fill the free slots from index 0 upward, so slot i holds the i-th particle of the
    // seeded sequence.
    for (int i = 0; i < 9; ++i)
        expectSameParticle (pool[(size_t) i], expectedParticle (reference, 1.0f, 0.1f), i);

    // The next update continues the same sequence in the next free slots.
    visual.update (0.033f);
    const auto spawned = countSpawnedThisTick (pool, 0.033f);
    EXPECT_EQ (spawned, 2); // 90 x 0.033 = 2.97
    for (int i = 9; i < 9 + spawned; ++i)
        expectSameParticle (pool[(size_t) i], expectedParticle (reference, 1.0f, 0.033f), i);
}

TEST (EnergyVisual, EveryDisplayReplaysTheSameSequence)
{
    EnergyVisual a, b;
    for (int tick = 0; tick < 200; ++tick)
    {
        // The target sweeps from 0 to 1 over each 50 ticks, so spawning runs at many rates.
        // Identical pools then show each instance draws from its own identically seeded generator
        // rather than a shared one.
        const auto target = static_cast<float> (tick % 50) / 49.0f;
        a.targetEnergy = b.targetEnergy = target;
        a.update (0.033f);
        b.update (0.033f);
    }

    const auto& pa = Access::particles (a);
    const auto& pb = Access::particles (b);
    for (size_t i = 0; i < pa.size(); ++i)
    {
        EXPECT_EQ (pa[i].age, pb[i].age);
        EXPECT_EQ (pa[i].x, pb[i].x);
        EXPECT_EQ (pa[i].life, pb[i].life);
    }
}

TEST_F (EnergyVisualTest, AtRestThreeParticlesASecondAndNoRings)
{
    constexpr float dt = 0.033f;
    int firstSpawnTick = -1;
    int spawned = 0;

    // At rest spawning runs at 3 a second, so 303 ticks owe 303 × 0.099 = 29.997 spawns, which
    // gives 29 or 30 whole particles.
    for (int tick = 1; tick <= 303; ++tick) // 9.999 s
    {
        visual.update (dt);
        const auto n = countSpawnedThisTick (Access::particles (visual), dt);
        if (n > 0 && firstSpawnTick < 0)
            firstSpawnTick = tick;
        spawned += n;

        for (const auto& p : Access::particles (visual))
            if (p.age >= 0.0f)
            {
                // These bounds are the at-rest life range, 1.82 to 3.38 s, from expectedParticle
                // at e = 0.
                EXPECT_GE (p.life, 1.82f);
                EXPECT_LE (p.life, 3.38f);
            }
    }

    EXPECT_EQ (firstSpawnTick, 11); // 0.099 a tick: 0.99 after ten, 1.089 after eleven
    EXPECT_GE (spawned, 29);
    EXPECT_LE (spawned, 30);
    EXPECT_EQ (Access::energy (visual), 0.0f);
    // With energy at 0 the ring timer never runs, so no ring is due.
    EXPECT_EQ (Access::ringTimer (visual), 0.0f);
    EXPECT_EQ (countLive (Access::rings (visual)), 0);
}

TEST_F (EnergyVisualTest, SmoothingTowardsTheTarget)
{
    struct Case
    {
        float start, target, dt, expected;
    };

    // The cases fit a step of min(dt / 0.1, 1) of the remaining gap. For example, 0 → 1 in 0.033 s
    // moves 0.33, and 1 → 0 in 0.05 s moves half way, to 0.5.
    const Case cases[] = {
        { 0.0f, 1.0f, 0.033f, 0.33f },  // a third of the way
        { 1.0f, 0.0f, 0.05f, 0.5f },
        { 0.2f, 0.7f, 0.1f, 0.7f },     // 0.1 s lands on the target
        { 0.9f, 0.3f, 0.25f, 0.3f },    // so does anything longer
        { 0.4f, 0.8f, 0.0f, 0.4f },     // no time, no change
    };

    for (const auto& c : cases)
    {
        EnergyVisual v;
        Access::energy (v) = c.start;
        v.targetEnergy = c.target;
        v.update (c.dt);
        EXPECT_FLOAT_EQ (Access::energy (v), c.expected) << c.start << " -> " << c.target << " in " << c.dt;
    }
}

TEST_F (EnergyVisualTest, ZeroStepChangesNothing)
{
    visual.targetEnergy = 1.0f;
    for (int i = 0; i < 20; ++i)
        visual.update (0.033f);

    // These are copies taken with auto, not references, so they keep the state from before the
    // zero step.
    const auto rings = Access::rings (visual);
    const auto particles = Access::particles (visual);
    const auto time = Access::time (visual);
    const auto ringTimer = Access::ringTimer (visual);

    visual.update (0.0f);

    EXPECT_EQ (Access::time (visual), time);
    EXPECT_EQ (Access::ringTimer (visual), ringTimer);
    for (size_t i = 0; i < rings.size(); ++i)
        EXPECT_EQ (Access::rings (visual)[i].age, rings[i].age);
    for (size_t i = 0; i < particles.size(); ++i)
    {
        EXPECT_EQ (Access::particles (visual)[i].age, particles[i].age);
        EXPECT_EQ (Access::particles (visual)[i].y, particles[i].y);
    }
}

TEST_F (EnergyVisualTest, ClockWrapsBelowOneThousandSeconds)
{
    // The clock is kept below 1000 s: 999.99 + 0.033 = 1000.023 wraps to 0.023, while 999.9 +
    // 0.033 = 999.933 stays below the limit and is unchanged.
    Access::time (visual) = 999.99f;
    visual.update (0.033f);
    EXPECT_NEAR (Access::time (visual), 0.023f, 1.0e-4f);

    Access::time (visual) = 999.9f;
    visual.update (0.033f);
    EXPECT_NEAR (Access::time (visual), 999.933f, 1.0e-3f);
}

TEST_F (EnergyVisualTest, RingsAtFullEnergyEveryFourthTick)
{
    visual.targetEnergy = 1.0f;
    // The first step is larger, so energy reaches 1 at once and the ring timer starts at 0.1.
    visual.update (0.1f); // energy 1; timer at 0.1 of 0.125
    EXPECT_EQ (countLive (Access::rings (visual)), 0);

    std::vector<int> spawnTicks;
    int mostLive = 0;

    for (int tick = 1; tick <= 120; ++tick)
    {
        // This copies the pool, so a slot whose age was negative before the step and is
        // non-negative after it marks a ring spawned in that step.
        const auto before = Access::rings (visual);
        visual.update (0.033f);
        const auto& after = Access::rings (visual);

        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].age >= 0.0f && before[i].age < 0.0f)
            {
                spawnTicks.push_back (tick);
                EXPECT_EQ (after[i].energy, 1.0f);
                // A new ring takes its rotation from the clock at the moment it spawns: 0.6 times
                // the current time.
                EXPECT_NEAR (after[i].rotation, 0.6f * Access::time (visual), 1.0e-5f);
                EXPECT_NEAR (after[i].age, 0.033f, 1.0e-7f); // aged in the tick that spawned it
            }

        mostLive = std::max (mostLive, countLive (after));
    }

    ASSERT_GE (spawnTicks.size(), 2u);
    EXPECT_EQ (spawnTicks.front(), 1); // 0.1 + 0.033 passes 0.125
    for (size_t i = 1; i < spawnTicks.size(); ++i)
        EXPECT_EQ (spawnTicks[i] - spawnTicks[i - 1], 4) << "spawn " << i;

    // Rings live 1.4 s and arrive every 0.132 s, so 1.4 / 0.132 ≈ 10.6, which allows 10 or 11 live
    // at once.
    EXPECT_GE (mostLive, 10);
    EXPECT_LE (mostLive, 11);
}

TEST_F (EnergyVisualTest, RingTimerNeedsEnergyAboveTheThreshold)
{
    // Exactly 0.02: the timer neither runs nor resets.
    Access::energy (visual) = visual.targetEnergy = 0.02f;
    // The timer is preset to 0.5, so either running or resetting would show up as a change.
    Access::ringTimer (visual) = 0.5f;
    for (int i = 0; i < 100; ++i)
        visual.update (0.033f);
    EXPECT_EQ (Access::ringTimer (visual), 0.5f);
    EXPECT_EQ (countLive (Access::rings (visual)), 0);

    // Just above: the first ring after about 1.1 s (1.0996 s, the 34th tick of 33 ms).
    EnergyVisual v;
    Access::energy (v) = v.targetEnergy = 0.021f;
    int firstRingTick = -1;
    for (int tick = 1; tick <= 40 && firstRingTick < 0; ++tick)
    {
        v.update (0.033f);
        if (countLive (Access::rings (v)) > 0)
            firstRingTick = tick;
    }
    EXPECT_EQ (firstRingTick, 34);
}

TEST_F (EnergyVisualTest, FullRingPoolSkipsTheSpawnButRestartsTheTimer)
{
    auto& rings = Access::rings (visual);
    // Every slot is set live with age 0.5 and energy 0.7, so no slot is free for a new ring.
    for (auto& r : rings)
        r = { 0.5f, 0.0f, 0.7f };

    Access::energy (visual) = visual.targetEnergy = 1.0f;
    // 0.12 + 0.01 passes the 0.125 period, so a spawn falls due in this update.
    Access::ringTimer (visual) = 0.12f;
    visual.update (0.01f);

    EXPECT_EQ (Access::ringTimer (visual), 0.0f);
    for (const auto& r : rings)
    {
        EXPECT_NEAR (r.age, 0.51f, 1.0e-6f);
        EXPECT_EQ (r.energy, 0.7f);
    }

    // Rings free themselves once older than 1.4 s.
    visual.targetEnergy = 0.0f;
    Access::energy (visual) = 0.0f;
    for (auto& r : rings)
        r.age = 1.35f;
    // After 0.1 s the rings at 1.35 reach 1.45 and pass 1.4, so they are freed. Ring 3 only
    // reaches 1.1 and stays live.
    rings[3].age = 1.0f;
    visual.update (0.1f);
    EXPECT_EQ (countLive (rings), 1);
    EXPECT_NEAR (rings[3].age, 1.1f, 1.0e-6f);
}

TEST_F (EnergyVisualTest, FullParticlePoolDropsSpawnsWithoutDrawing)
{
    auto& pool = Access::particles (visual);
    for (auto& p : pool)
        p = { 0.0f, 100.0f, 0.5f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f };

    visual.targetEnergy = 1.0f;
    visual.update (0.1f); // owes 9, all dropped
    // An accumulator below 1 after the step shows the nine owed spawns were discarded rather than
    // carried over to later updates.
    EXPECT_LT (Access::spawnAccumulator (visual), 1.0f);
    EXPECT_EQ (countLive (pool), 120);

    pool[5].age = -1.0f;
    visual.update (0.1f); // owes 9 again: the first takes slot 5, the rest are dropped

    juce::Random reference (seed);
    // The reference starts fresh from the seed, so slot 5 matching its first particle proves the
    // dropped spawns consumed no random draws.
    expectSameParticle (pool[5], expectedParticle (reference, 1.0f, 0.1f), 5);
}

TEST_F (EnergyVisualTest, ParticlesFreeByLifeOrByLeavingTheTop)
{
    struct Case
    {
        const char* what;
        EnergyVisual::Particle particle;
        bool freed;
    };

    // age, life, x, y, vx, vy, size, hue; one update of 0.1 s at rest
    const Case cases[] = {
        { "young", { 0.5f, 2.0f, 0.5f, 0.5f, 0.0f, -0.2f, 1.0f, 0.0f }, false },
        { "past its life", { 0.5f, 0.55f, 0.5f, 0.5f, 0.0f, -0.2f, 1.0f, 0.0f }, true },
        { "just within its life", { 0.5f, 0.65f, 0.5f, 0.5f, 0.0f, -0.2f, 1.0f, 0.0f }, false },
        { "leaves the top", { 0.5f, 2.0f, 0.5f, -0.04f, 0.0f, -0.2f, 1.0f, 0.0f }, true },
        { "above the edge but not yet gone", { 0.5f, 2.0f, 0.5f, -0.02f, 0.0f, -0.2f, 1.0f, 0.0f }, false },
        { "outside sideways", { 0.5f, 2.0f, 1.5f, 0.5f, 0.3f, -0.2f, 1.0f, 0.0f }, false },
    };

    for (const auto& c : cases)
    {
        EnergyVisual v;
        Access::particles (v)[0] = c.particle;
        v.update (0.1f);

        const auto& p = Access::particles (v)[0];
        EXPECT_EQ (p.age < 0.0f, c.freed) << c.what;
        if (! c.freed)
        {
            EXPECT_NEAR (p.y, c.particle.y + c.particle.vy * 0.1f, 1.0e-6f) << c.what;
            EXPECT_NEAR (p.x, c.particle.x + c.particle.vx * 0.1f, 1.0e-6f) << c.what;
        }
    }
}

TEST_F (EnergyVisualTest, UpdateDoesNotAllocate)
{
    visual.targetEnergy = 1.0f;
    // The warm-up step fills the pools, so the counted updates run with live particles and rings.
    visual.update (0.1f);

    tovalix::test::ScopedAllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        visual.update (0.033f);
    EXPECT_EQ (counter.getCount(), 0u);
}

TEST (EnergyVisualGeometry, OrbSizeAndJitter)
{
    constexpr auto w = static_cast<float> (designWidth);
    constexpr auto h = static_cast<float> (designHeight);

    // At t = 0 the wobble is 0: 0.09 and 0.22 of the shorter side.
    EXPECT_NEAR (Access::orbRadius (w, h, 0.0f, 0.0f), 15.48f, 1.0e-4f);
    EXPECT_NEAR (Access::orbRadius (w, h, 1.0f, 0.0f), 37.84f, 1.0e-4f);

    for (float t = 0.0f; t < 10.0f; t += 0.0173f)
    {
        const auto r = Access::orbRadius (w, h, 0.5f, t);
        // At energy 0.5 the base radius is 0.155 of the shorter side, midway between the two ends,
        // and the wobble keeps it within ±4 %.
        EXPECT_GE (r, 0.155f * 172.0f * 0.96f - 1.0e-4f);
        EXPECT_LE (r, 0.155f * 172.0f * 1.04f + 1.0e-4f);

        // No jitter up to 0.8; up to 2 units at full energy.
        const auto still = Access::orbCentre (w, h, 0.8f, t);
        // The centre x is half the width, 172 / 2 = 86.
        EXPECT_EQ (still.x, 86.0f);
        EXPECT_NEAR (still.y, 116.48f, 1.0e-4f);

        const auto shaken = Access::orbCentre (w, h, 1.0f, t);
        EXPECT_LE (std::abs (shaken.x - 86.0f), 2.0f + 1.0e-5f);
        EXPECT_LE (std::abs (shaken.y - 116.48f), 2.0f + 1.0e-4f);
    }

    // sin (53 t) = 1 at t = pi / 106: the full 2 units to the right.
    EXPECT_NEAR (Access::orbCentre (w, h, 1.0f, juce::MathConstants<float>::pi / 106.0f).x, 88.0f, 1.0e-4f);
    // A zero-sized display gives a radius of zero.
    EXPECT_EQ (Access::orbRadius (0.0f, 0.0f, 1.0f, 3.0f), 0.0f);
}

TEST (EnergyVisualGeometry, RingShapesFromTheThemeNumber)
{
    struct Case
    {
        int shape;
        juce::Rectangle<float> bounds; // around centre (50, 50), radius 10, rotation 0
    };

    // This is the horizontal reach of a corner 60 degrees from vertical on a radius of 10, about
    // 8.66.
    const auto sin60 = 10.0f * std::sqrt (3.0f) / 2.0f;
    const Case cases[] = {
        { 0, { 40.0f, 40.0f, 20.0f, 20.0f } },
        { 1, { 40.0f, 40.0f, 20.0f, 20.0f } },                      // corners at 12, 3, 6 and 9 o'clock
        { 2, { 50.0f - sin60, 40.0f, 2.0f * sin60, 15.0f } },        // apex up
        { 3, { 50.0f - sin60, 40.0f, 2.0f * sin60, 20.0f } },        // corners at top and bottom
        { 5, { 40.0f, 40.0f, 20.0f, 20.0f } },
        { -1, { 40.0f, 40.0f, 20.0f, 20.0f } },
    };

    for (const auto& c : cases)
    {
        const auto path = Access::ringShape (c.shape, { 50.0f, 50.0f }, 10.0f, 0.0f);
        const auto b = path.getBounds();
        EXPECT_NEAR (b.getX(), c.bounds.getX(), 1.0e-3f) << "shape " << c.shape;
        EXPECT_NEAR (b.getY(), c.bounds.getY(), 1.0e-3f) << "shape " << c.shape;
        EXPECT_NEAR (b.getWidth(), c.bounds.getWidth(), 1.0e-3f) << "shape " << c.shape;
        EXPECT_NEAR (b.getHeight(), c.bounds.getHeight(), 1.0e-3f) << "shape " << c.shape;

        // 9.5 units out at 45 degrees up-right lies inside a circle of radius 10 but outside
        // every polygon whose corner points straight up.
        const bool isCircle = c.shape <= 0 || c.shape > 3;
        EXPECT_EQ (path.contains ({ 50.0f + 9.5f * 0.70710678f, 50.0f - 9.5f * 0.70710678f }), isCircle) << "shape " << c.shape;
    }

    // The rotation turns the polygon: a square turned by 45 degrees stands on a side.
    const auto turned = Access::ringShape (1, { 50.0f, 50.0f }, 10.0f, juce::MathConstants<float>::pi / 4.0f).getBounds();
    // Turned by 45 degrees the square's sides become horizontal and vertical, so its width is 20 ×
    // 0.707 ≈ 14.14.
    EXPECT_NEAR (turned.getWidth(), 20.0f * 0.70710678f, 1.0e-3f);
}

/** One state with a ring and particles away from the orb, painted in a copy of Classic. */
struct EnergyVisualPicture : EnergyVisualTest
{
    // A copy of the Classic row, so tests can change ringShape and particleStyle without touching
    // the shared table that other displays point into.
    zuvo::GenreTheme custom = zuvo::findGenreTheme ("Classic");

    EnergyVisualPicture()
    {
        visual.theme = &custom;
        Access::energy (visual) = visual.targetEnergy = 0.5f;
        Access::time (visual) = 2.0f;
        Access::rings (visual)[0] = { 0.4f, 0.0f, 0.5f };
        // The two particles sit at (0.15, 0.12) and (0.85, 0.88), away from the orb, so pixels
        // there come from the particles alone.
        Access::particles (visual)[0] = { 1.0f, 3.0f, 0.15f, 0.12f, 0.01f, -0.2f, 2.5f, 0.3f };
        Access::particles (visual)[1] = { 1.0f, 3.0f, 0.85f, 0.88f, 0.0f, -0.2f, 2.5f, 0.9f };
    }

    bool drawsAt (const juce::Image& image, float xFraction, float yFraction)
    {
        // Fractions map to design pixels, so (0.15, 0.12) becomes (26, 25), the centre of particle
        // 0.
        const auto x = juce::roundToInt (xFraction * designWidth);
        const auto y = juce::roundToInt (yFraction * designHeight);
        return image.getPixelAt (x, y).getAlpha() > 0;
    }
};

TEST_F (EnergyVisualPicture, EachRingShapeDrawsItsOwnPicture)
{
    std::vector<juce::Image> images;
    for (int shape : { 0, 1, 2, 3 })
    {
        // The display holds a pointer to custom, so changing the field here changes the next paint
        // without any other call.
        custom.ringShape = shape;
        images.push_back (paint());
    }

    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE (sameImages (images[i], images[j])) << "shapes " << i << " and " << j;

    // Shape numbers outside 1 to 3 paint exactly like shape 0, the circle.
    for (int shape : { 4, 5, -1, 1000 })
    {
        custom.ringShape = shape;
        EXPECT_TRUE (sameImages (paint(), images[0])) << "shape " << shape << " should draw circles";
    }
}

TEST_F (EnergyVisualPicture, EachParticleStyleDrawsItsOwnPictureAndUnknownOnesNothing)
{
    // Style 5 is not one of the drawn styles, so this image holds everything except particles and
    // serves as the baseline.
    custom.particleStyle = 5;
    const auto none = paint();
    EXPECT_FALSE (drawsAt (none, 0.15f, 0.12f));

    std::vector<juce::Image> images;
    for (int style : { 0, 1, 2, 3 })
    {
        custom.particleStyle = style;
        images.push_back (paint());
        EXPECT_TRUE (drawsAt (images.back(), 0.15f, 0.12f)) << "style " << style;
        EXPECT_FALSE (sameImages (images.back(), none)) << "style " << style;
    }

    for (size_t i = 0; i < images.size(); ++i)
        for (size_t j = i + 1; j < images.size(); ++j)
            EXPECT_FALSE (sameImages (images[i], images[j])) << "styles " << i << " and " << j;

    for (int style : { 4, -1, 99 })
    {
        custom.particleStyle = style;
        EXPECT_TRUE (sameImages (paint(), none)) << "style " << style;
    }

    // Unknown styles still move and age their particles.
    const auto y = Access::particles (visual)[0].y;
    visual.update (0.05f);
    // vy is negative, so a smaller y after the step means the particle moved up.
    EXPECT_LT (Access::particles (visual)[0].y, y);
}

TEST_F (EnergyVisualPicture, ClipsToRoundedCornersAndFlashesOnlyNearFullEnergy)
{
    // sin (18 t) = 1: the brightest flash, white at alpha 0.12 over the whole display. (8, 8)
    // lies inside the rounded corner and beyond the orb's glow.
    Access::time (visual) = juce::MathConstants<float>::pi / 36.0f;

    Access::energy (visual) = 0.9f;
    auto image = paint();
    EXPECT_LT (image.getPixelAt (8, 8).getAlpha(), 5) << "no flash at 0.9";

    Access::energy (visual) = 1.0f;
    image = paint();
    // Flash alpha 0.12 × 255 ≈ 30.6; the window up to 36 allows for the faint glow that also
    // reaches this pixel.
    EXPECT_GE (image.getPixelAt (8, 8).getAlpha(), 29);
    EXPECT_LE (image.getPixelAt (8, 8).getAlpha(), 36);

    for (const auto& corner : { juce::Point<int> { 0, 0 }, { designWidth - 1, 0 }, { 0, designHeight - 1 }, { designWidth - 1, designHeight - 1 } })
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
}

TEST_F (EnergyVisualPicture, CoreCentreWhitensWithEnergy)
{
    // Freeing the ring and zeroing the clock leaves only the orb at its centre, with no wobble or
    // jitter.
    Access::rings (visual)[0].age = -1.0f;
    Access::time (visual) = 0.0f;

    // 65 % white at rest, 90 % at full energy, over the glow beneath it.
    Access::energy (visual) = 0.0f;
    auto image = paint();
    auto centre = Access::orbCentre (designWidth, designHeight, 0.0f, 0.0f).roundToInt();
    const auto rest = image.getPixelAt (centre.x, centre.y);

    Access::energy (visual) = 1.0f;
    image = paint();
    centre = Access::orbCentre (designWidth, designHeight, 1.0f, 0.0f).roundToInt();
    const auto full = image.getPixelAt (centre.x, centre.y);

    EXPECT_EQ (rest.getAlpha(), 255);
    EXPECT_EQ (full.getAlpha(), 255);
    // energyLow of Classic is 0xffffd84d: its blue at 35 % against white's 100 %.
    EXPECT_NEAR (rest.getBlue(), 0.65 * 255 + 0.35 * 0x4d, 6);
    // energyHigh 0xffff8a3d at 10 %.
    EXPECT_NEAR (full.getBlue(), 0.9 * 255 + 0.1 * 0x3d, 6);
}

TEST (EnergyVisualPaint, PaintsAtAnySizeWithoutFaults)
{
    for (const auto& size : { juce::Point<int> { 0, 0 }, { 1, 1 }, { 3, 200 }, { 200, 2 }, { 172, 208 }, { 344, 416 } })
    {
        EnergyVisual v;
        v.setSize (size.x, size.y);
        v.targetEnergy = 1.0f;
        for (int i = 0; i < 60; ++i)
            v.update (0.033f);

        // The image is at least 1 × 1 so a zero-sized component still has something to paint into.
        // The test passes if painting completes.
        juce::Image image (juce::Image::ARGB, std::max (size.x, 1), std::max (size.y, 1), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        v.paint (g);
    }
}

using tovalix::test::paintAsAWindow;
using tovalix::test::paintReference;
using tovalix::test::paintScaled;

// Each shape is drawn through a clip of the rows it may touch, and only shapes that reach the
// display's edge or a rounded corner go through the outline's clip: none of that may change a
// pixel against every shape drawn through the outline over the whole display. At scale 1.5 the
// display's edges fall between pixels.
TEST (EnergyVisualPaint, ClippingEachShapeToWhereItLiesKeepsEveryPixel)
{
    struct Case
    {
        const char* genre;
        int ringShape, particleStyle;
    };

    // Each theme gets an explicit shape and style, so all four ring shapes and all four particle
    // styles are covered across the cases.
    for (const auto& c : { Case { "Classic", 0, 0 }, Case { "Drum & Bass", 3, 1 }, Case { "Techno", 1, 2 },
                           Case { "Future Bass", 2, 3 }, Case { "House", 0, 3 }, Case { "Dubstep", 3, 1 } })
    {
        auto theme = zuvo::findGenreTheme (c.genre);
        theme.ringShape = c.ringShape;
        theme.particleStyle = c.particleStyle;

        for (const auto target : { 0.15f, 0.6f, 1.0f })
        {
            EnergyVisual v;
            v.theme = &theme;
            v.setSize (designWidth, designHeight);
            v.targetEnergy = target;

            // Long enough for full pools and for rings to grow past the display's corners.
            for (int tick = 0; tick < 90; ++tick)
            {
                v.update (0.033f);

                // Only ticks 14, 29, …, 89 are compared, six checkpoints per energy.
                if (tick % 15 != 14)
                    continue;

                for (const auto scale : { 1.0f, 2.0f, 1.5f })
                {
                    // plain is the reference render of the same scaled paint; any channel
                    // difference above 0 fails.
                    const auto plain = paintReference ([&] { return paintScaled (v, scale); });
                    const auto cornersOnly = paintScaled (v, scale);

                    ASSERT_EQ (tovalix::test::maxChannelDifference (cornersOnly, plain), 0)
                        << c.genre << ", energy " << target << ", tick " << tick << ", scale " << scale;
                }
            }
        }
    }
}

// The same at a size whose rounded corners reach most of the way along a side.
TEST (EnergyVisualPaint, ClippingEachShapeToWhereItLiesKeepsEveryPixelOfASmallDisplay)
{
    EnergyVisual v;
    // At 31 × 40 the rounded corners cover a large share of each side.
    v.setSize (31, 40);
    v.targetEnergy = 1.0f;

    for (int tick = 0; tick < 60; ++tick)
        v.update (0.033f);

    for (const auto scale : { 1.0f, 2.0f, 3.0f })
    {
        const auto plain = paintReference ([&] { return paintScaled (v, scale); });
        EXPECT_EQ (tovalix::test::maxChannelDifference (paintScaled (v, scale), plain), 0) << "scale " << scale;
    }
}

// In the editor the display sits on a Canvas scaled to the window's width, and the window places
// the editor below its title bar: on a screen of fractional scale its edges may fall between
// device pixels even where its scale is whole. The shortcuts must keep every pixel there too.
TEST (EnergyVisualPaint, ShortcutsKeepEveryPixelWhereverAWindowPlacesTheDisplay)
{
    juce::Component window, editor, canvas;
    EnergyVisual v;
    window.addAndMakeVisible (editor);
    editor.addAndMakeVisible (canvas);
    canvas.addAndMakeVisible (v);
    canvas.setBounds (0, 0, 600, 360);
    // The display sits at (18, 58) on a 600 × 360 canvas, which is then scaled to the editor's
    // width.
    v.setBounds (18, 58, designWidth, designHeight);
    v.targetEnergy = 1.0f;

    for (int tick = 0; tick < 60; ++tick)
        v.update (0.033f);

    for (const auto origin : { juce::Point<int> (0, 0), juce::Point<int> (4, 30) })
        for (const auto width : { 450, 600, 750, 960, 1200 })
        {
            // The height keeps the 600:360 ratio; for example a width of 450 gives 270.
            editor.setBounds (origin.x, origin.y, width, width * 360 / 600);
            canvas.setTransform (juce::AffineTransform::scale (static_cast<float> (width) / 600.0f));
            // Sizing the window to the editor's right and bottom keeps the (4, 30) offset inside
            // it, so the display lands at a non-zero window position.
            window.setSize (editor.getRight(), editor.getBottom());

            for (const auto screenScale : { 1.0f, 1.25f, 1.5f, 1.75f, 2.0f })
            {
                const auto plain = paintReference ([&] { return paintAsAWindow (window, screenScale); });

                EXPECT_EQ (tovalix::test::maxChannelDifference (paintAsAWindow (window, screenScale), plain), 0)
                    << width << " wide at (" << origin.x << ", " << origin.y << "), screen scale " << screenScale;
            }
        }
}
} // namespace
