/*
 * Animates an energy display in which an orb, expanding rings and rising particles all grow with a
 * smoothed energy level. Each call to update advances the state by one time step and asks for a
 * repaint. paint then draws three layers in order: rings, then particles, then the orb's core, so
 * later layers cover earlier ones. Rings and particles live in fixed pools, and a negative age
 * marks a free slot. Every shape is clipped to the display's rounded outline through drawClipped,
 * which skips that clip for shapes that cannot reach the rounded corners.
 */
#include "editor/EnergyVisual.h"

#include "editor/Painting.h"

#include <algorithm>
#include <cmath>

namespace zuvo
{
namespace
{
    // Seconds a ring takes to grow from the orb to its largest radius before its slot is freed.
    constexpr float ringLifetime = 1.4f;
    constexpr float cornerSize = 14.0f;

    // The largest float below 1.5: keeps the shortest life at full energy just above 0.77 s.
    constexpr float lifeEnergyFactor = 1.49999988f;

    float clamp01 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

    using drawing::circleBounds;
    using drawing::withClampedAlpha;
} // namespace

// Straight-line blend from a to b: t = 0 gives a and t = 1 gives b.
float lerp (float a, float b, float t) noexcept
{
    return a + (b - a) * t;
}

EnergyVisual::EnergyVisual()
    : theme (&findGenreTheme ("Classic"))
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Energy display");
}

EnergyVisual::~EnergyVisual() = default;

void EnergyVisual::update (float dt)
{
    // Energy eases toward its target. At 60 updates a second, dt = 1/60 closes one sixth of the
    // gap per update. Any dt of 0.1 or more jumps straight to the target.
    energy = lerp (energy, targetEnergy, std::min (10.0f * dt, 1.0f));

    time += dt;
    // Wrapping keeps time small, so that float precision holds up in the sines that read it.
    if (time > 1000.0f)
        time -= 1000.0f;

    // Below this level no rings spawn, and the ring timer pauses rather than resetting.
    if (energy > 0.02f)
    {
        ringTimer += dt;

        // The spawn interval shrinks with energy squared. At energy 0.5 a ring spawns every 0.856
        // s; at energy 1.0, every 0.125 s.
        if (ringTimer >= 1.1f - 0.975f * energy * energy)
        {
            ringTimer = 0.0f;
            spawnRing();
        }
    }

    for (auto& ring : rings)
    {
        if (ring.age < 0.0f)
            continue;

        ring.age += dt;

        if (ring.age > ringLifetime)
            ring.age = -1.0f;
    }

    // Particles spawn at 87 × energy + 3 per second: 3 per second at zero energy, 90 at full
    // energy. The fraction left over carries into the next update.
    spawnAccumulator += (87.0f * energy + 3.0f) * dt;

    while (spawnAccumulator >= 1.0f)
    {
        spawnAccumulator -= 1.0f;
        spawnParticle();
    }

    for (auto& p : particles)
    {
        if (p.age < 0.0f)
            continue;

        p.age += dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;

        // A particle is freed when its life runs out or when it has risen above the top edge.
        if (p.age > p.life || p.y < -0.05f)
            p.age = -1.0f;
    }

    repaint();
}

void EnergyVisual::spawnRing() noexcept
{
    // When every ring slot is busy, the new ring is dropped, but the timer has already been reset.
    const auto free = std::find_if (rings.begin(), rings.end(), [] (const Ring& r) { return r.age < 0.0f; });

    if (free == rings.end())
        return;

    free->age = 0.0f;
    // The ring keeps its energy and rotation from the moment it spawned, so later energy changes
    // do not alter it.
    free->energy = energy;
    free->rotation = 0.6f * time;
}

void EnergyVisual::spawnParticle() noexcept
{
    const auto free = std::find_if (particles.begin(), particles.end(), [] (const Particle& p) { return p.age < 0.0f; });

    // A full pool drops the spawn without touching the generator, so the draws stay in step.
    if (free == particles.end())
        return;

    const auto r1 = random.nextFloat();
    const auto r2 = random.nextFloat();
    const auto r3 = random.nextFloat();
    const auto r4 = random.nextFloat();
    const auto r5 = random.nextFloat();
    const auto r6 = random.nextFloat();

    auto& p = *free;
    p.age = 0.0f;
    // At zero energy a particle lives between 1.82 and 3.38 s.
    p.life = (0.7f + 0.6f * r1) * (2.6f - lifeEnergyFactor * energy);
    // x and y are fractions of the width and height. Starting at y 1.02 puts the particle just
    // below the bottom edge.
    p.y = 1.02f;
    p.x = 0.08f + 0.84f * r2;
    p.vx = 0.06f * (r3 - 0.5f);
    // A negative vy means the particle moves upward. At zero energy it rises at 0.135 to 0.225
    // heights per second, about 5.3 times faster at full energy.
    p.vy = -(0.75f + 0.5f * r4) * (0.18f + 0.77f * energy);
    p.size = 1.0f + r5 * (1.0f + 2.0f * energy);
    p.hue = r6;
}

juce::Point<float> EnergyVisual::getOrbCentre (float width, float height, float e, float t) noexcept
{
    // Shaking starts only above energy 0.8 and reaches 2 px at full energy. The two different
    // frequencies on x and y keep the motion from tracing a line.
    const auto jitter = e > 0.8f ? 10.0f * (e - 0.8f) : 0.0f;
    return { 0.5f * width + jitter * std::sin (53.0f * t),
             0.56f * height + jitter * std::cos (41.0f * t) };
}

float EnergyVisual::getOrbRadius (float width, float height, float e, float t) noexcept
{
    // The radius is a share of the smaller side: 9% at zero energy, 22% at full energy. It pulses
    // by ±4%, faster as energy rises. For example, a 200 × 100 display at zero energy gives about
    // 9 px.
    return (1.0f + 0.04f * std::sin ((2.0f + 6.0f * e) * t)) * (0.09f + 0.13f * e) * std::min (width, height);
}

juce::Path EnergyVisual::makeRingShape (RingShape shape, juce::Point<float> centre, float radius, float rotation)
{
    juce::Path path;

    switch (shape)
    {
        case RingShape::square:   path.addPolygon (centre, 4, radius, rotation); break;
        case RingShape::triangle: path.addPolygon (centre, 3, radius, rotation); break;
        case RingShape::hexagon:  path.addPolygon (centre, 6, radius, rotation); break;
        case RingShape::circle:
        // Any ringShape value that matches no case is drawn as a circle.
        default:                  path.addEllipse (circleBounds (centre, radius)); break;
    }

    return path;
}

void EnergyVisual::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    // The outline path is rebuilt only when the bounds change, so paints at the same size reuse
    // it.
    if (clipSize != getLocalBounds())
    {
        clipSize = getLocalBounds();
        clip.clear();
        clip.addRoundedRectangle (0.0f, 0.0f, width, height, cornerSize);
    }

    // The outline's clip is laid only on the shapes it can change (see drawClipped).
    g.reduceClipRegion (getLocalBounds());

    const auto centre = getOrbCentre (width, height, energy, time);
    const auto radius = getOrbRadius (width, height, energy, time);

    drawRings (g, centre, radius);
    drawParticles (g);
    drawCore (g, centre, radius);
}

template <typename Draw>
void EnergyVisual::drawClipped (juce::Graphics& g, juce::Rectangle<float> shapeBounds, Draw&& draw) const
{
    const juce::Graphics::ScopedSaveState state (g);
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // If the shortcuts are off or the scale is unusable, the shape is simply clipped to the whole
    // outline. An empty clip means nothing is drawn.
    if (! drawing::shortcutsTaken() || ! (scale > 0.0f))
    {
        if (g.reduceClipRegion (clip))
            draw();

        return;
    }

    // The software renderer builds each shape's edge table over every row of the clip, and under
    // the outline's clip intersects it with the outline's, line by line. So the clip is narrowed
    // to the rows of the pixels the shapes may touch (a device pixel more: edges are rounded),
    // across the whole width: the renderer ends a nearly flat edge at the clip's sides, and
    // narrower sides would move its faint pixels. The outline changes only the pixels along it:
    // a shape clear of the display's edges and of its rounded corners needs no more.
    const auto bounds = getLocalBounds();
    const auto touched = shapeBounds.expanded (1.0f / scale).getSmallestIntegerContainer();
    const auto corner = static_cast<int> (std::ceil (cornerSize));

    if (! g.reduceClipRegion (bounds.withY (touched.getY()).withHeight (touched.getHeight())))
        return;

    // A shape that stays at least a corner's width from both sides, or from both top and bottom,
    // can only meet straight edges of the outline. Those edges already lie on the clip's bounds,
    // so the outline clip would change nothing there.
    if (bounds.reduced (corner, 0).contains (touched) || bounds.reduced (0, corner).contains (touched) || g.reduceClipRegion (clip))
        draw();
}

void EnergyVisual::drawRings (juce::Graphics& g, juce::Point<float> centre, float radius) const
{
    const auto maxRadius = 0.75f * static_cast<float> (std::max (getWidth(), getHeight()));
    const auto shape = static_cast<RingShape> (theme->ringShape);

    // Rings can grow past the display's edges, so the whole display counts as their bounds.
    drawClipped (g, getLocalBounds().toFloat(), [&]
    {
        for (const auto& ring : rings)
        {
            if (ring.age < 0.0f)
                continue;

            const auto p = ring.age / ringLifetime;
            // The growth eases out: at half its life (p = 0.5) a ring has covered 75% of the way
            // to maxRadius.
            const auto ringRadius = lerp (radius, maxRadius, 1.0f - (1.0f - p) * (1.0f - p));
            const auto alpha = (0.25f + 0.65f * ring.energy) * (1.0f - p);
            const auto thickness = (1.0f - 0.6f * p) * (1.0f + 3.0f * ring.energy);

            const auto path = makeRingShape (shape, centre, ringRadius, ring.rotation);
            const auto colour = theme->accent.interpolatedWith (theme->accent2, clamp01 (0.3f * p + ring.energy));

            // A wide, faint stroke laid under a thin, solid one gives each ring a soft halo.
            g.setColour (withClampedAlpha (colour, 0.3f * alpha));
            g.strokePath (path, juce::PathStrokeType (3.0f * thickness));
            g.setColour (withClampedAlpha (colour, alpha));
            g.strokePath (path, juce::PathStrokeType (thickness));
        }
    });
}

void EnergyVisual::drawParticles (juce::Graphics& g) const
{
    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());
    const auto style = static_cast<ParticleStyle> (theme->particleStyle);
    juce::Path shape;

    for (const auto& p : particles)
    {
        if (p.age < 0.0f)
            continue;

        const auto lifeFraction = p.age / p.life;
        // Particles fade in over their first sixth of a second, then fade out across the rest of
        // their life.
        const auto fade = std::min (6.0f * p.age, 1.0f);
        const auto px = width * p.x;
        const auto py = height * p.y;
        const auto s = p.size;
        const auto colour = theme->accent.interpolatedWith (theme->accent2, clamp01 (p.hue))
                                .interpolatedWith (juce::Colours::white, 0.25f);

        // One path is cleared and reused for every particle instead of a new path being built each
        // time.
        shape.clear();

        switch (style)
        {
            case ParticleStyle::dots:
                shape.addEllipse (circleBounds ({ px, py }, s));
                break;

            case ParticleStyle::streaks:
                // The streak trails behind the particle's sideways motion and hangs downward from
                // it, longer when energy is higher.
                shape.addLineSegment ({ px, py, px - 20.0f * p.vx, py + (3.0f + 10.0f * energy) * s }, std::max (0.8f * s, 1.0f));
                break;

            case ParticleStyle::diamonds:
            {
                const auto d = 1.6f * s;
                shape.startNewSubPath (px, py - d);
                shape.lineTo (px + d, py);
                shape.lineTo (px, py + d);
                shape.lineTo (px - d, py);
                shape.closeSubPath();
                break;
            }

            case ParticleStyle::sparkles:
            {
                const auto s2 = 2.2f * s;
                shape.startNewSubPath (px, py - s2);
                shape.quadraticTo (px, py, px + s2, py);
                shape.quadraticTo (px, py, px, py + s2);
                shape.quadraticTo (px, py, px - s2, py);
                shape.quadraticTo (px, py, px, py - s2);
                shape.closeSubPath();
                break;
            }

            default:
                // A particleStyle that matches no case draws nothing for that particle.
                continue;
        }

        g.setColour (withClampedAlpha (colour, (1.0f - lifeFraction) * fade * 0.9f));
        // Each particle is clipped using its own bounds, so most of them skip the outline clip.
        drawClipped (g, shape.getBounds(), [&] { g.fillPath (shape); });
    }
}

void EnergyVisual::drawCore (juce::Graphics& g, juce::Point<float> centre, float radius) const
{
    const auto e = energy;
    const auto core = theme->energyLow.interpolatedWith (theme->energyHigh, e);

    // A zero radius would make a degenerate radial gradient; there is nothing to see anyway.
    if (radius > 0.0f)
    {
        // The glow extends 2.2 to 3.4 times the core radius, and both its reach and its opacity
        // grow with energy.
        const auto glowRadius = (2.2f + 1.2f * e) * radius;
        g.setGradientFill (juce::ColourGradient (withClampedAlpha (core, 0.18f + 0.4f * e), centre.x, centre.y,
                                                 core.withAlpha (0.0f), centre.x + glowRadius, centre.y, true));
        const auto glowArea = circleBounds (centre, glowRadius);
        drawClipped (g, glowArea, [&] { g.fillEllipse (glowArea); });

        g.setGradientFill (juce::ColourGradient (juce::Colours::white.interpolatedWith (core, 0.35f - 0.25f * e), centre.x, centre.y,
                                                 core, centre.x + radius, centre.y, true));
        const auto coreArea = circleBounds (centre, radius);
        drawClipped (g, coreArea, [&] { g.fillEllipse (coreArea); });
    }

    // The arcs as strokePath makes them, so that their bounds are those of what is filled.
    const auto arcRadius = 1.35f * radius;
    // The three arcs sit 120° apart and turn together at 0.6 + 5 × energy radians per second. Each
    // spans 0.7 + 0.9 × energy radians.
    const auto base = (0.6f + 5.0f * e) * time;
    const juce::PathStrokeType arcStroke (1.5f + 2.0f * e, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    std::array<juce::Path, 3> arcs;
    juce::Rectangle<float> arcBounds;

    for (size_t k = 0; k < arcs.size(); ++k)
    {
        const auto from = base + static_cast<float> (k) * juce::MathConstants<float>::twoPi / 3.0f;
        juce::Path arc;
        arc.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, from + 0.7f + 0.9f * e, true);
        // The arcs are stroked at the device's pixel scale so that their bounds match the pixels
        // that are actually filled.
        arcStroke.createStrokedPath (arcs[k], arc, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
        arcBounds = k == 0 ? arcs[k].getBounds() : arcBounds.getUnion (arcs[k].getBounds());
    }

    g.setColour (withClampedAlpha (theme->accent.interpolatedWith (theme->accent2, clamp01 (e)), 0.35f + 0.6f * e));
    drawClipped (g, arcBounds, [&]
    {
        for (const auto& arc : arcs)
            g.fillPath (arc);
    });

    if (e > 0.9f)
    {
        // Above energy 0.9 the whole display flickers white. The flash reaches 0.12 alpha at full
        // energy and half that at 0.95.
        g.setColour (withClampedAlpha (juce::Colours::white, (0.5f + 0.5f * std::sin (18.0f * time)) * ((e - 0.9f) / 0.1f) * 0.12f));
        drawClipped (g, getLocalBounds().toFloat(), [&] { g.fillRect (getLocalBounds()); });
    }
}
} // namespace zuvo
