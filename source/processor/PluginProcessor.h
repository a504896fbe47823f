#pragma once

#include "engine/RiserEngine.h"
#include "presets/PresetModel.h"
#include "processor/AutoRamp.h"
#include "processor/Parameters.h"
#include "processor/PresetHandOver.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

/** The plug-in's audio processor: the one object through which the host reaches Tovalix.

    The message thread owns the preset functions, the state and the active user preset; the
    audio thread runs processBlock. They share only atomics: the parameters' raw values, the
    preset hand-over (a flag, a request flag, request numbers and the queue of user preset
    blocks) and the display values.
*/
class ZuvoRiserAudioProcessor : public juce::AudioProcessor
{
public:
    ZuvoRiserAudioProcessor();
    ~ZuvoRiserAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The sixteen parameters in host order; presetNames are the choices of "preset". */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (const juce::StringArray& presetNames);

    /** The factory preset that the "preset" parameter selects, limited to the bank. */
    int getCurrentPresetIndex() const noexcept;

    /** The nine amount parameters' values in effect order; 1.0 for a missing or unusable one. */
    EffectAmounts getEffectAmounts() const noexcept;

    //==============================================================================
    // Preset functions: message thread only.

    /** Makes a factory preset the active one, dropping any active user preset. */
    void selectFactoryPreset (int index);

    /** Makes a user preset the active one: its amounts go to the amount parameters and its block
        to the audio thread.
    */
    void loadUserPreset (const UserPreset& preset);

    /** Saves the active preset's block with the current amounts as a user preset file named
        after name, and makes it the active preset. Returns the file, or an empty File on failure.
    */
    juce::File saveUserPreset (const juce::String& name);

    /** The active preset's genre text and name. */
    juce::String getActivePresetGenre() const;
    juce::String getActivePresetName() const;

    /** True while a user preset, not a factory preset, is the active one. */
    bool isUserPresetActive() const noexcept;

    /** The channel's (0 left, 1 right) output peak since the last call; resets it to 0. */
    float readAndResetPeak (int channel) noexcept;

    //==============================================================================
    /** The factory bank: never empty, never changed after construction. */
    const std::vector<RiserPreset> factoryPresets;

    /** Where user presets are saved. */
    const juce::File userPresetFolder;

    /** Owns the sixteen parameters and the state tree; the editor attaches its controls to it. */
    juce::AudioProcessorValueTreeState parameters;

protected:
    /** Builds the processor on a given bank instead of the embedded one. */
    explicit ZuvoRiserAudioProcessor (std::vector<RiserPreset> bank);

private:
    std::atomic<float>* intensityParam = nullptr;
    std::atomic<float>* presetParam = nullptr;
    std::atomic<float>* tailsRingParam = nullptr;
    std::atomic<float>* volumeRideParam = nullptr;
    std::atomic<float>* autoRampParam = nullptr;
    std::atomic<float>* rampBarsParam = nullptr;
    std::atomic<float>* rampCurveParam = nullptr;
    std::array<std::atomic<float>*, numEffects> amountParams {};

    RiserEngine engine;
    AutoRampState autoRamp;
    // The factory index last handed to the engine, the queue of user preset blocks, the
    // raised factory request and the active-preset flag, with the numbers that order them.
    PresetHandOver handOver;
    std::optional<UserPreset> activeUserPreset;

public:
    /** The INTENSITY the editor shows: the ramp's value while the auto-ramp is on, else the
        "intensity" parameter. Written by the audio thread once per block.
    */
    std::atomic<float> displayIntensity { 0.0f };

    /** The auto-ramp is switched on and the host plays. Written by the audio thread. */
    std::atomic<bool> autoRampRunning { false };

private:
    std::array<std::atomic<float>, 2> outputPeaks {};

    //==============================================================================
    /** Called with a context and a PresetHandOver::Step before each of the hand-over's shared
        reads and writes; empty outside tests, a test's way to act between them.
    */
    struct HandOverPause
    {
        void (*function) (void*, PresetHandOver::Step) = nullptr;
        void* context = nullptr;

        void operator() (PresetHandOver::Step step) const noexcept
        {
            if (function != nullptr)
                function (context, step);
        }
    };

    void setPresetParameter (int index);
    void pushPresetParams (const PresetParams& block, HandOverPause pause);
    void setEffectAmounts (const EffectAmounts& amounts);
    void restoreNormalisedValues();
    int clampPresetIndex (int index) const noexcept;

    void process (juce::AudioBuffer<float>& buffer, HandOverPause pause) noexcept;

    /** saveUserPreset, with pause run inside its hand-over: the first step comes right after
        the file is written.
    */
    juce::File saveUserPreset (const juce::String& name, HandOverPause pause);

    friend struct ZuvoRiserAudioProcessorProbe; // read access for the processor's tests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZuvoRiserAudioProcessor)
};
