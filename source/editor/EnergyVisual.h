#pragma once

#include "editor/GenreTheme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace zuvo
{
/** a + (b - a) * t. */
float lerp (float a, float b, float t) noexcept;

/** How the energy display draws its rings; read from a theme's ringShape. Other values draw circles. */
enum class RingShape
{
    circle = 0,
    square = 1,
    triangle = 2,
    hexagon = 3
};

/** How the energy display draws its particles; read from a theme's particleStyle. Other values draw nothing. */
enum class ParticleStyle
{
    dots = 0,
    streaks = 1,
    diamonds = 2,
    sparkles = 3
};

struct EnergyVisualTestAccess;

/** The animated orb beside the INTENSITY knob: rings spawn from it ever faster and particles
    rise from the bottom edge as the energy grows. Display only; the editor's timer drives it.

    All animation state lives in fixed pools inside the component, so a frame never allocates.
*/
class EnergyVisual : public juce::Component
{
public:
    struct Ring
    {
        float age = -1.0f; ///< seconds since it spawned; negative marks a free slot
        float rotation = 0.0f;
        float energy = 0.0f;
    };

    struct Particle
    {
        float age = -1.0f; ///< seconds since it spawned; negative marks a free slot
        float life = 1.0f;
        float x = 0.0f, y = 0.0f;   ///< fractions of the width and the height
        float vx = 0.0f, vy = 0.0f; ///< fractions per second
        float size = 1.0f;
        float hue = 0.0f; ///< 0 = accent, 1 = accent2
    };

    EnergyVisual();
    ~EnergyVisual() override;

    /** Advances the animation by dt seconds and repaints. */
    void update (float dt);

    void paint (juce::Graphics&) override;

    const GenreTheme* theme;
    float targetEnergy = 0.0f;

private:
    static constexpr int numRings = 16;
    static constexpr int numParticles = 120;

    float energy = 0.0f;
    float time = 0.0f;
    float ringTimer = 0.0f;
    float spawnAccumulator = 0.0f;
    std::array<Ring, numRings> rings {};
    std::array<Particle, numParticles> particles {};
    juce::Random random { 0x4b713577 };
    juce::Path clip;                  ///< the rounded outline, made again only for a new size
    juce::Rectangle<int> clipSize { -1, -1, 0, 0 };

    void spawnRing() noexcept;
    void spawnParticle() noexcept;

    static juce::Point<float> getOrbCentre (float width, float height, float energy, float time) noexcept;
    static float getOrbRadius (float width, float height, float energy, float time) noexcept;
    static juce::Path makeRingShape (RingShape shape, juce::Point<float> centre, float radius, float rotation);

    /** Runs draw, which fills shapes within the given bounds, through the rounded outline's clip. */
    template <typename Draw>
    void drawClipped (juce::Graphics&, juce::Rectangle<float> shapeBounds, Draw&& draw) const;

    void drawRings (juce::Graphics&, juce::Point<float> centre, float radius) const;
    void drawParticles (juce::Graphics&) const;
    void drawCore (juce::Graphics&, juce::Point<float> centre, float radius) const;

    friend struct EnergyVisualTestAccess;
    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnergyVisual)
};
} // namespace zuvo
