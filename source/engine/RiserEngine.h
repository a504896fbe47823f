#pragma once

#include "engine/PingPongDelay.h"
#include "engine/PitchShifter.h"
#include "engine/PreDelayReverb.h"
#include "engine/SvfFilters.h"
#include "presets/PresetModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The riser's DSP engine: maps INTENSITY through the active preset's curves and the nine effect
    amounts onto its effect targets once per chunk of at most 32 samples, and runs the audio through
    high-pass, shelves, drive, noise, stutter, ping-pong delay, reverb, pitch shift, stereo width,
    output gain and soft clip.

    With INTENSITY below the activity threshold and no tails ringing, the engine leaves the audio
    bit-identical and costs next to nothing. Everything except prepare() is real-time safe: no
    allocation, no lock, no exception. One thread at a time (the audio thread, or the host's
    prepare call while nothing is processed).
*/
class RiserEngine
{
public:
    //==============================================================================
    /** INTENSITY at or above which the engine processes. */
    static constexpr float activityThreshold = 0.001f;
    /** Wet peak below which the ringing tails count as silent. */
    static constexpr float tailSilenceThreshold = 1.0e-5f;
    /** How far the delay and reverb sends pull the dry signal down: dry gain = 1 - 0.3 x send. */
    static constexpr float dryReduction = 0.3f;
    /** Turns a signed 32-bit noise word into [-1, 1). */
    static constexpr float noiseScale = 1.0f / 2147483648.0f;
    /** Fraction of each stutter period that plays before the gate ducks. */
    static constexpr double stutterGatePoint = 0.55;
    /** Corner of the side signal's low band, which the width stage keeps mono. */
    static constexpr float widthLowBandHz = 150.0f;
    /** How fast the side's low band fades as the width goes above 1 (gone at 1.25). */
    static constexpr float widthFadeFactor = 4.0f;
    /** Soft clip: linear up to the knee, then a tanh bend approaching knee + range (-0.3 dBFS). */
    static constexpr float softClipKnee = 0.86944574f;
    static constexpr float softClipRange = 0.09660512f;
    /** The control rate: targets are mapped once per chunk of at most this many samples. */
    static constexpr int maxChunkSize = 32;
    /** The stutter period in beats for each rate index: a quarter, an eighth, a 16th, a 32nd. */
    static constexpr std::array<double, 4> stutterDivisions { 1.0, 0.5, 0.25, 0.125 };

    //==============================================================================
    RiserEngine();
    ~RiserEngine() = default;

    RiserEngine (const RiserEngine&) = delete;
    RiserEngine& operator= (const RiserEngine&) = delete;

    /** Sizes every unit for a sample rate and 1 or 2 channels; the only call that allocates.
        A sample rate that is not finite or below 1000 Hz counts as 44100 Hz.
    */
    void prepare (double newSampleRate, int newNumChannels);

    /** Processes the channels in place, in chunks of at most 32 samples. Does nothing before
        the first prepare, for empty or missing buffers, and touches at most as many channels
        as were prepared.
    */
    void process (float* const* channels, int numChannelsToProcess, int numSamples) noexcept;

    /** Hands the engine a preset block: taken at once while idle, otherwise morphed to over 30 ms. */
    void setPresetParams (const PresetParams& newParams) noexcept;

    /** INTENSITY, limited to [0, 1]; a value that is not finite counts as 0. */
    void setIntensity (float newIntensity) noexcept;

    /** The nine effect amounts, each limited to [0, 1.5]; one that is not finite counts as 1. */
    void setAmounts (const EffectAmounts& newAmounts) noexcept;

    /** Host tempo, limited to [30, 300] bpm; a value that is not finite or not above 0 is ignored. */
    void setTempo (double newBpm) noexcept;

    /** Takes the host's musical position while it plays and the position is finite; otherwise
        the engine keeps advancing its own position.
    */
    void setPlayPosition (double ppq, bool isPlaying) noexcept;

    /** Opens (running) or closes (stopped) the noise over 50 ms. */
    void setTransportRunning (bool running) noexcept;

    /** True while the activity gate rests at 0: the engine passes audio untouched. */
    bool isIdle() const noexcept;

    /** The output stage's soft clip: unchanged up to the knee, then bending towards -0.3 dBFS. */
    static float softClip (float x) noexcept;

private:
    //==============================================================================
    using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using MultiplicativeSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;

    double sampleRate = 44100.0;
    int numChannels = 2;
    double bpm = 120.0;
    double beatPosition = 0.0;
    float intensity = 0.0f;

public:
    /** "Let Tails Ring": delay and reverb ring on after INTENSITY falls away. Set before each block. */
    bool tailsRing = false;
    /** "Volume Ride": the output gain follows the preset's curve; off, it stays at unity. */
    bool volumeRide = true;

private:
    EffectAmounts amounts = makeDefaultAmounts();
    PresetParams previousParams = PresetParams::makeDefault();
    PresetParams currentParams = PresetParams::makeDefault();

    /** Each block's curves at INTENSITY 0, kept with the blocks: the mapping needs them every chunk. */
    using CurveValues = std::array<float, numMacroTargets>;
    CurveValues previousAtZero = evaluateAtZero (previousParams);
    CurveValues currentAtZero = evaluateAtZero (currentParams);

    LinearSmoother intensitySmoother { 0.0f };
    LinearSmoother presetMorph { 1.0f };
    LinearSmoother activityGate { 0.0f };
    LinearSmoother transportGate { 1.0f };
    bool transportRunning = true;

    MultiplicativeSmoother cutoffSmoother { 20.0f };
    LinearSmoother resonanceSmoother;
    LinearSmoother slopeSmoother;
    LinearSmoother lowShelfSmoother;
    LinearSmoother highShelfSmoother;
    LinearSmoother delayMixSmoother;
    LinearSmoother delayFeedbackSmoother;
    LinearSmoother pingPongSmoother;
    LinearSmoother reverbMixSmoother;
    LinearSmoother reverbSizeSmoother;
    LinearSmoother reverbDampingSmoother;
    LinearSmoother widthSmoother;
    LinearSmoother outputGainSmoother;
    LinearSmoother noiseLevelSmoother;
    LinearSmoother stutterDepthSmoother;
    LinearSmoother driveSmoother;
    LinearSmoother pitchSmoother;
    int stutterRateIndex = 0;

    float cachedCutoff = 0.0f;
    float cachedResonance = 0.0f;
    float cachedLowShelfDb = 0.0f;
    float cachedHighShelfDb = 0.0f;
    float cachedDrive = 0.0f;
    float drivePreGain = 1.0f;
    float driveMakeup = 1.0f;
    float driveMix = 0.0f;

    TwoStageHighPass highPass;
    std::array<SvfState, 4> highPassStates {};
    ShelfEq shelves;
    std::array<SvfState, 4> shelfStates {};
    NoiseSweepFilter noiseFilter;
    std::array<SvfState, 2> noiseFilterStates {};
    std::array<std::uint32_t, 2> noiseSeeds { 0x9e3779b9u, 0x7f4a7c15u };
    float stutterEnvelope = 1.0f;
    float stutterCoefficient = 0.01f;

    PingPongDelay delay;
    PreDelayReverb reverb;
    PitchShifter pitchShifter;

    SvfCoefficients widthLowCut;
    SvfState widthLowCutState {};

    bool tailsHolding = false;
    bool stateIsReset = true;
    int silentSamples = 0;
    int tailHoldSamples = 4410;

    /** False until the first prepare: the lines are unsized and process() must not run. */
    bool prepared = false;

    //==============================================================================
    static CurveValues evaluateAtZero (const PresetParams& params) noexcept;
    void updateTargets (float smoothedIntensity, float morph) noexcept;
    void snapToTargets() noexcept;
    void snapSmoothers() noexcept;
    void processChunk (float* left, float* right, int numSamples) noexcept;
    void resetState() noexcept;

    // The active chunk in passes: controls and filters to the delay, the reverb, then the output.
    struct ChunkControls;
    void runChain (float* left, float* right, int n, double beatsPerSample) noexcept;
    void readControls (ChunkControls& controls, int n, double beatsPerSample) noexcept;
    void runReverb (float* left, float* right, int n) noexcept;
    void runOutputStage (float* left, float* right, int n, const float* dryLeft, const float* dryRight) noexcept;

    friend struct RiserEngineProbe; // read access for the engine's tests
};
