#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** How a macro curve travels from its minimum to its maximum. */
enum class CurveShape : std::int32_t
{
    linear = 0,      ///< straight
    exponential = 1, ///< slow start, steep end (or geometric, see MacroCurve::map)
    sCurve = 2,      ///< smoothstep: slow at both ends
    logarithmic = 3  ///< steep start, slow end
};

/** The fifteen effect targets driven by INTENSITY, in the order of PresetParams::macros. */
enum class MacroTarget : int
{
    hpCutoff = 0,
    hpResonance,
    lowShelfGain,
    highShelfGain,
    delayMix,
    delayFeedback,
    reverbMix,
    reverbSize,
    stereoWidth,
    outputGain,
    noiseLevel,
    stutterDepth,
    stutterRate,
    driveAmount,
    pitchSemis
};

/** Number of macro targets, and of curves in a PresetParams block. */
inline constexpr int numMacroTargets = 15;

/** The JSON key of a macro target ("hpCutoff", ...); the empty text for an unknown index. */
const char* getMacroTargetKey (int target) noexcept;

/** Tempo-synced delay lengths; the length in beats is applied by the delay unit. */
enum class DelayDivision : int
{
    sixteenth = 0,     ///< "1/16", a quarter of a beat
    eighthTriplet = 1, ///< "1/8T", a third of a beat
    eighth = 2,        ///< "1/8", half a beat
    eighthDotted = 3,  ///< "1/8D", three quarters of a beat: the default
    quarter = 4,       ///< "1/4", one beat
    quarterDotted = 5, ///< "1/4D", one and a half beats
    half = 6           ///< "1/2", two beats
};

/** The nine effects that have an amount parameter, in amount order. */
enum class EffectId : int
{
    filter = 0,
    eq,
    delay,
    reverb,
    width,
    noise,
    stutter,
    drive,
    pitch
};

/** Number of effects with an amount. */
inline constexpr int numEffects = 9;

/** The key of an effect ("filter", "eq", ...), used in parameter IDs and in user preset files;
    the empty text for any value outside 0 to 8.
*/
const char* getEffectKey (int effect) noexcept;

//==============================================================================
/** The exponential travel from 0 to 1: (2^(t k) - 1) / (2^k - 1), in single precision.

    A larger k makes the start flatter and the end steeper. Where 2^k overflows the same value is
    computed in a form that cannot overflow, and a curvature so small that 2^k - 1 is 0 gives the
    linear travel, which is what the formula tends to as k goes to 0.
*/
float expCurve (float t, float k) noexcept;

//==============================================================================
/** One curve from INTENSITY (0 to 1) to the value of an effect target.

    The record enforces nothing: the JSON reader delivers onset and end within [0, 1] and a
    curvature of at least 0, but map() accepts any values.
*/
struct MacroCurve
{
    float min = 0.0f;                      ///< output at and below onset (may exceed max: a falling curve)
    float max = 0.0f;                      ///< output at and above end
    CurveShape shape = CurveShape::linear; ///< how the output travels from min to max
    float onset = 0.0f;                    ///< INTENSITY at which the curve starts to move
    float end = 1.0f;                      ///< INTENSITY at which the curve stops moving
    float curve = 0.0f;                    ///< curvature k of the exponential and logarithmic shapes; 0 or less: none given

    MacroCurve() = default;

    /** Builds a curve from its six values, in field order. */
    MacroCurve (float minValue, float maxValue, CurveShape shapeValue,
                float onsetValue, float endValue, float curveValue) noexcept;

    /** The curve's output for an INTENSITY value. Allocation-free and lock-free: it runs on the
        audio thread for every target once per chunk.
    */
    float map (float intensity) const noexcept;

    /** Where the INTENSITY lies between onset and end, in [0, 1]; a span below 0.0001 counts
        as 0.0001.
    */
    float normaliseInput (float intensity) const noexcept;

    /** Applies the shape to a normalised position t in [0, 1]. */
    float applyShape (float t) const noexcept;
};

//==============================================================================
/** The parameter block of one preset: what the audio thread receives.

    A plain, trivially copyable block of numbers. The default constructor gives flat zero curves,
    a placeholder only: blocks that reach the engine come from makeDefault(), from the JSON
    reader or from a preset.
*/
struct PresetParams
{
    std::array<MacroCurve, numMacroTargets> macros {}; ///< one curve per MacroTarget
    bool hpSlope24 = true;                             ///< true: 24 dB per octave high-pass; false: 12
    int delayDivision = static_cast<int> (DelayDivision::eighthDotted); ///< a DelayDivision
    float pingPong = 0.3f;                             ///< ping-pong cross-feed of the delay, 0 to 1
    float reverbDamping = 0.4f;                        ///< reverb damping, 0 to 1

    PresetParams() = default;

    /** The default curve set, identical to the factory preset "Classic Lift". */
    static PresetParams makeDefault();

    /** The curve of one target. */
    MacroCurve& operator[] (MacroTarget target) noexcept             { return macros[static_cast<size_t> (target)]; }
    const MacroCurve& operator[] (MacroTarget target) const noexcept { return macros[static_cast<size_t> (target)]; }
};

//==============================================================================
/** One preset: a name, a genre and its parameter block. */
struct RiserPreset
{
    juce::String name;             ///< the preset's name
    juce::String genre { "Classic" }; ///< one of getGenreNames(), in the case in which it was read
    PresetParams params;           ///< the curves and fixed settings
};

/** Nine effect amounts in EffectId order: 1.0 moves an effect as the preset says, 0 holds it
    where it stands at INTENSITY 0, up to 1.5 pushes it further.
*/
using EffectAmounts = std::array<float, numEffects>;

/** All nine amounts at 1.0. */
EffectAmounts makeDefaultAmounts() noexcept;

/** A preset saved by the user: a preset with its nine effect amounts. */
struct UserPreset
{
    juce::String name;                            ///< the preset's name
    juce::String genre { "Classic" };             ///< its genre
    PresetParams params;                          ///< the curves and fixed settings
    EffectAmounts amounts = makeDefaultAmounts(); ///< the effect amounts
};

/** The seven genre names in menu order: "Classic", "House", "Techno", "Trance", "Dubstep",
    "Drum & Bass", "Future Bass". The same array on every call; safe to call first from any thread.
*/
const juce::StringArray& getGenreNames();
