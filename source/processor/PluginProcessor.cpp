#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include "presets/FactoryBank.h"
#include "presets/UserPresetFiles.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The host's transport for one block, with every value that is not finite taken as absent. */
struct HostTransport
{
    bool hasPosition = false;
    bool isPlaying = false;
    bool hasTempo = false;
    double bpm = 120.0;
    double ppq = 0.0;
    double beatsPerBar = 4.0;
};

HostTransport readTransport (juce::AudioPlayHead* playHead)
{
    HostTransport transport;

    if (playHead == nullptr)
        return transport;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return transport;

    transport.hasPosition = true;
    transport.isPlaying = position->getIsPlaying();

    if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
    {
        transport.hasTempo = true;
        transport.bpm = *bpm;
    }

    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        transport.ppq = *ppq;
    }
    else if (const auto seconds = position->getTimeInSeconds(); seconds.hasValue() && std::isfinite (*seconds))
    {
        const double derived = *seconds * transport.bpm / 60.0;
        transport.ppq = std::isfinite (derived) ? derived : 0.0;
    }

    if (const auto signature = position->getTimeSignature();
        signature.hasValue() && signature->numerator > 0 && signature->denominator > 0)
        transport.beatsPerBar = signature->numerator * 4.0 / signature->denominator;

    return transport;
}

/** Where the block is cut for the ramp's drop: the first sample at or after the ramp's end, or n
    when the end does not fall inside the block.
*/
int findDropSample (const AutoRampState& ramp, const AutoRampSettings& settings, const HostTransport& transport,
                    double sampleRate, int n) noexcept
{
    // A block of one sample has no place inside it for a cut: the drop then takes effect at the
    // next block's start.
    if (n < 2 || ! transport.isPlaying || ! ramp.armed || ramp.done || ! (transport.bpm > 0.0))
        return n;

    const double s = (ramp.getEndPpq (settings) - transport.ppq) * 60.0 / transport.bpm * sampleRate;

    if (s > 0.0 && s < static_cast<double> (n))
        return juce::jlimit (1, n - 1, static_cast<int> (std::ceil (s)));

    return n;
}

/** The deepest element nesting accepted in a state blob: the state itself nests two levels. JUCE's
    XML reader recurses once per level, so a hostile blob could otherwise exhaust the stack.
*/
constexpr int maxStateNesting = 32;

/** Whether an XML text nests elements deeper than limit. Counts generously (a tag inside a
    comment counts too); it only has to bound what reaches the recursive reader.
*/
bool nestsDeeperThan (const char* text, size_t length, int limit) noexcept
{
    int depth = 0;
    bool inTag = false;
    char quote = 0;

    for (size_t i = 0; i < length; ++i)
    {
        const char c = text[i];

        if (inTag)
        {
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                inTag = false;

                if (text[i - 1] == '/')
                    --depth;
            }

            continue;
        }

        if (c != '<' || i + 1 >= length)
            continue;

        inTag = true;
        const char next = text[i + 1];

        if (next == '/')
            --depth;
        else if (next != '?' && next != '!' && ++depth > limit)
            return true;
    }

    return false;
}

/** The XML element of a state blob in JUCE's binary wrapper (a magic number, the text's length,
    the text), or null. A blob shorter than the length it declares was cut off and is refused:
    JUCE's reader would otherwise read what is left of it, which may still parse. The text is
    made well-formed UTF-8 first, as JUCE's XML reader can step past the end of a malformed one.
*/
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 wrapperMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != wrapperMagic)
        return {};

    const auto declaredLength = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto available = static_cast<juce::uint32> (sizeInBytes - 8);

    if (declaredLength == 0 || declaredLength > available)
        return {};

    const auto* start = static_cast<const char*> (data) + 8;
    const auto text = toWellFormedUtf8 (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + declaredLength)));

    if (nestsDeeperThan (text.toRawUTF8(), text.getNumBytesAsUTF8(), maxStateNesting))
        return {};

    return juce::parseXML (text);
}

/** The state to hand to the value-tree state, rebuilt from a restored tree with only what the
    processor reads: its two properties and one PARAM per parameter entry, holding the entry's
    id and value. The processor then saves exactly what it restored, even from a tree with
    repeated attributes (JUCE reads the first, but would write the last) or foreign content. A
    value that is not a finite number is left out, so that its parameter takes its default.
*/
juce::ValueTree rebuildRestoredState (const juce::ValueTree& restored)
{
    static const juce::Identifier parameterType { "PARAM" }, idId { "id" }, valueId { "value" };

    juce::ValueTree state (stateTypeId);

    for (const auto& property : { presetNameId, userPresetId })
        if (restored.hasProperty (property))
            state.setProperty (property, restored.getProperty (property), nullptr);

    for (const auto& child : restored)
    {
        if (! child.hasType (parameterType) || ! child.hasProperty (idId))
            continue;

        juce::ValueTree parameter (parameterType);
        parameter.setProperty (idId, child.getProperty (idId), nullptr);

        if (const auto& value = child.getProperty (valueId); ! value.isVoid() && std::isfinite (static_cast<double> (value)))
            parameter.setProperty (valueId, value, nullptr);

        state.appendChild (parameter, nullptr);
    }

    return state;
}
} // namespace

//==============================================================================
ZuvoRiserAudioProcessor::ZuvoRiserAudioProcessor()
    : ZuvoRiserAudioProcessor (loadFactoryBank())
{
}

ZuvoRiserAudioProcessor::ZuvoRiserAudioProcessor (std::vector<RiserPreset> bank)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      factoryPresets (std::move (bank)),
      userPresetFolder (getUserPresetFolder()),
      parameters (*this, nullptr, stateTypeId, createParameterLayout (getPresetNames (factoryPresets)))
{
    jassert (! factoryPresets.empty());

    intensityParam = parameters.getRawParameterValue (ParameterIds::intensity);
    presetParam = parameters.getRawParameterValue (ParameterIds::preset);
    tailsRingParam = parameters.getRawParameterValue (ParameterIds::tailsRing);
    volumeRideParam = parameters.getRawParameterValue (ParameterIds::volumeRide);
    autoRampParam = parameters.getRawParameterValue (ParameterIds::autoRamp);
    rampBarsParam = parameters.getRawParameterValue (ParameterIds::rampBars);
    rampCurveParam = parameters.getRawParameterValue (ParameterIds::rampCurve);

    for (int effect = 0; effect < numEffects; ++effect)
        amountParams[static_cast<size_t> (effect)] = parameters.getRawParameterValue (ParameterIds::amount (effect));

    handOver.start (getCurrentPresetIndex());

    migrateLegacyUserPresets (userPresetFolder, getLegacyPresetFolder());
}

ZuvoRiserAudioProcessor::~ZuvoRiserAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout ZuvoRiserAudioProcessor::createParameterLayout (const juce::StringArray& presetNames)
{
    return makeParameterLayout (presetNames);
}

//==============================================================================
const juce::String ZuvoRiserAudioProcessor::getName() const { return "Tovalix"; }
double ZuvoRiserAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool ZuvoRiserAudioProcessor::acceptsMidi() const { return false; }
bool ZuvoRiserAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* ZuvoRiserAudioProcessor::createEditor()
{
    return new ZuvoRiserAudioProcessorEditor (*this);
}

bool ZuvoRiserAudioProcessor::hasEditor() const { return true; }

bool ZuvoRiserAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    if (out != mono && out != stereo)
        return false;

    if (in != mono && in != stereo)
        return false;

    return ! (in == stereo && out == mono);
}

//==============================================================================
int ZuvoRiserAudioProcessor::clampPresetIndex (int index) const noexcept
{
    return juce::jlimit (0, static_cast<int> (factoryPresets.size()) - 1, index);
}

int ZuvoRiserAudioProcessor::getCurrentPresetIndex() const noexcept
{
    return loadChoiceIndex (presetParam, static_cast<int> (factoryPresets.size()) - 1, ParameterDefaults::presetIndex);
}

EffectAmounts ZuvoRiserAudioProcessor::getEffectAmounts() const noexcept
{
    EffectAmounts amounts {};

    for (size_t effect = 0; effect < amounts.size(); ++effect)
        amounts[effect] = loadRawValue (amountParams[effect], ParameterDefaults::amount);

    return amounts;
}

//==============================================================================
void ZuvoRiserAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The queued blocks and the raised request are dropped: the engine gets the active
    // preset's block right here.
    const int presetIndex = getCurrentPresetIndex();
    const bool userActive = isUserPresetActive();
    handOver.prepare (presetIndex, userActive);

    engine.setPresetParams (userActive ? activeUserPreset->params
                                       : factoryPresets[static_cast<size_t> (clampPresetIndex (presetIndex))].params);

    engine.setIntensity (loadSwitch (autoRampParam, ParameterDefaults::autoRamp)
                             ? 0.0f
                             : loadRawValue (intensityParam, ParameterDefaults::intensity));
    engine.tailsRing = loadSwitch (tailsRingParam, ParameterDefaults::tailsRing);
    engine.volumeRide = loadSwitch (volumeRideParam, ParameterDefaults::volumeRide);
    engine.setAmounts (getEffectAmounts());
    engine.setTransportRunning (wrapperType == juce::AudioProcessor::wrapperType_Standalone);
    engine.prepare (sampleRate, std::max (1, getTotalNumOutputChannels()));

    autoRamp.clear();

    for (auto& peak : outputPeaks)
        peak = 0.0f;
}

void ZuvoRiserAudioProcessor::releaseResources() {}

void ZuvoRiserAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, {});
}

void ZuvoRiserAudioProcessor::process (juce::AudioBuffer<float>& buffer, HandOverPause pause) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int inputs = getTotalNumInputChannels();
    const int outputs = getTotalNumOutputChannels();
    const int numChannels = std::min (buffer.getNumChannels(), outputs);

    // Output channels without an input of their own: a mono input feeds both sides.
    if (inputs == 1 && outputs > 1)
    {
        if (buffer.getNumChannels() > 1)
            buffer.copyFrom (1, 0, buffer, 0, 0, n);
    }
    else
    {
        for (int channel = inputs; channel < numChannels; ++channel)
            buffer.clear (channel, 0, n);
    }

    // The newest preset change: a factory preset's block first, then a queued user block.
    handOver.applyNewest ([this] { return getCurrentPresetIndex(); },
                          [this] (int index) { engine.setPresetParams (factoryPresets[static_cast<size_t> (index)].params); },
                          [this] (const PresetParams& block) { engine.setPresetParams (block); },
                          pause);

    engine.tailsRing = loadSwitch (tailsRingParam, ParameterDefaults::tailsRing);
    engine.volumeRide = loadSwitch (volumeRideParam, ParameterDefaults::volumeRide);
    engine.setAmounts (getEffectAmounts());

    AutoRampSettings settings;
    settings.bars = 4 << loadChoiceIndex (rampBarsParam, rampLengthChoices.size() - 1, ParameterDefaults::rampBarsIndex);
    settings.curve = loadSwitch (rampCurveParam, ParameterDefaults::rampCurveIndex != 0) ? 1 : 0;

    const auto transport = readTransport (getPlayHead());
    settings.beatsPerBar = transport.beatsPerBar;

    if (transport.hasTempo)
        engine.setTempo (transport.bpm);

    engine.setPlayPosition (transport.ppq, transport.isPlaying);
    engine.setTransportRunning (transport.isPlaying || ! transport.hasPosition);

    if (loadSwitch (autoRampParam, ParameterDefaults::autoRamp))
    {
        const float value = autoRamp.advance (transport.isPlaying, transport.ppq, settings);
        engine.setIntensity (value);
        displayIntensity.store (value, std::memory_order_relaxed);
        autoRampRunning.store (transport.isPlaying, std::memory_order_relaxed);

        const int drop = findDropSample (autoRamp, settings, transport, getSampleRate(), n);

        float* channels[2] = { numChannels > 0 ? buffer.getWritePointer (0) : nullptr,
                               numChannels > 1 ? buffer.getWritePointer (1) : nullptr };
        engine.process (channels, numChannels, drop);

        if (drop < n)
        {
            engine.setIntensity (0.0f);

            float* rest[2] = { channels[0] != nullptr ? channels[0] + drop : nullptr,
                               channels[1] != nullptr ? channels[1] + drop : nullptr };
            engine.process (rest, numChannels, n - drop);
        }
    }
    else
    {
        autoRamp.clear();

        const float value = loadRawValue (intensityParam, ParameterDefaults::intensity);
        engine.setIntensity (value);
        displayIntensity.store (value, std::memory_order_relaxed);
        autoRampRunning.store (false, std::memory_order_relaxed);

        if (numChannels > 0)
            engine.process (buffer.getArrayOfWritePointers(), numChannels, n);
    }

    for (size_t i = 0; i < outputPeaks.size(); ++i)
    {
        const int channel = std::min (static_cast<int> (i), numChannels - 1);

        if (channel < 0)
            break;

        const float level = buffer.getMagnitude (channel, 0, n);

        if (level > outputPeaks[i].load())
            outputPeaks[i].store (level);
    }
}

//==============================================================================
int ZuvoRiserAudioProcessor::getNumPrograms() { return static_cast<int> (factoryPresets.size()); }
int ZuvoRiserAudioProcessor::getCurrentProgram() { return getCurrentPresetIndex(); }
void ZuvoRiserAudioProcessor::setCurrentProgram (int index) { selectFactoryPreset (index); }

const juce::String ZuvoRiserAudioProcessor::getProgramName (int index)
{
    return factoryPresets[static_cast<size_t> (clampPresetIndex (index))].name;
}

void ZuvoRiserAudioProcessor::changeProgramName (int, const juce::String&) {}

void ZuvoRiserAudioProcessor::selectFactoryPreset (int index)
{
    activeUserPreset.reset();
    handOver.requestFactoryPreset ([this, index] {
        setPresetParameter (index);
        return getCurrentPresetIndex();
    });
}

void ZuvoRiserAudioProcessor::loadUserPreset (const UserPreset& preset)
{
    activeUserPreset = preset;
    setEffectAmounts (preset.amounts);
    pushPresetParams (preset.params, {});
}

juce::File ZuvoRiserAudioProcessor::saveUserPreset (const juce::String& name)
{
    return saveUserPreset (name, {});
}

juce::File ZuvoRiserAudioProcessor::saveUserPreset (const juce::String& name, HandOverPause pause)
{
    UserPreset preset;
    preset.name = name.trim().isEmpty() ? juce::String ("Untitled") : name.trim();
    preset.amounts = getEffectAmounts();

    const int presetIndex = getCurrentPresetIndex();
    const bool fromUserPreset = handOver.isUserPresetActive (presetIndex) && activeUserPreset.has_value();

    if (fromUserPreset)
    {
        preset.genre = activeUserPreset->genre;
        preset.params = activeUserPreset->params;
    }
    else
    {
        const auto& factory = factoryPresets[static_cast<size_t> (presetIndex)];
        preset.genre = factory.genre;
        preset.params = factory.params;
    }

    const auto file = saveUserPresetFile (userPresetFolder, preset);

    // The saved preset is handed over as a load is: the host may have moved "preset" while the
    // file was written, and the engine must not keep the factory block it chose then.
    if (file != juce::File())
    {
        activeUserPreset = preset;
        pushPresetParams (preset.params, pause);
    }

    return file;
}

juce::String ZuvoRiserAudioProcessor::getActivePresetGenre() const
{
    if (isUserPresetActive())
        return activeUserPreset->genre;

    return factoryPresets[static_cast<size_t> (clampPresetIndex (getCurrentPresetIndex()))].genre;
}

juce::String ZuvoRiserAudioProcessor::getActivePresetName() const
{
    if (isUserPresetActive())
        return activeUserPreset->name;

    return factoryPresets[static_cast<size_t> (clampPresetIndex (getCurrentPresetIndex()))].name;
}

bool ZuvoRiserAudioProcessor::isUserPresetActive() const noexcept
{
    return handOver.isUserPresetActive (getCurrentPresetIndex()) && activeUserPreset.has_value();
}

float ZuvoRiserAudioProcessor::readAndResetPeak (int channel) noexcept
{
    return outputPeaks[static_cast<size_t> (juce::jlimit (0, 1, channel))].exchange (0.0f);
}

void ZuvoRiserAudioProcessor::setPresetParameter (int index)
{
    auto* parameter = parameters.getParameter (ParameterIds::preset);

    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (clampPresetIndex (index))));
    parameter->endChangeGesture();
}

void ZuvoRiserAudioProcessor::pushPresetParams (const PresetParams& block, HandOverPause pause)
{
    handOver.queueUserPreset (block, [this] { return getCurrentPresetIndex(); }, pause);
}

void ZuvoRiserAudioProcessor::setEffectAmounts (const EffectAmounts& amounts)
{
    for (int effect = 0; effect < numEffects; ++effect)
    {
        auto* parameter = parameters.getParameter (ParameterIds::amount (effect));

        if (parameter == nullptr)
            continue;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (amounts[static_cast<size_t> (effect)]));
        parameter->endChangeGesture();
    }
}

//==============================================================================
void ZuvoRiserAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.setProperty (presetNameId, factoryPresets[static_cast<size_t> (getCurrentPresetIndex())].name, nullptr);

    if (isUserPresetActive())
        state.setProperty (userPresetId, userPresetToJson (*activeUserPreset), nullptr);
    else
        state.removeProperty (userPresetId, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZuvoRiserAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    // Compared ignoring case, as older sessions may spell the tag otherwise.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateTypeId.toString()))
        return;

    const auto readTree = juce::ValueTree::fromXml (*xml);

    if (! readTree.isValid())
        return;

    const auto tree = rebuildRestoredState (readTree);
    const auto presetName = tree.getProperty (presetNameId).toString();
    const auto userPresetText = tree.getProperty (userPresetId).toString();

    parameters.replaceState (tree);
    restoreNormalisedValues();

    if (presetName.isNotEmpty())
    {
        const int found = findPresetByName (factoryPresets, presetName);

        if (found >= 0 && found != getCurrentPresetIndex())
            setPresetParameter (found);
    }

    UserPreset restored;

    if (userPresetText.isNotEmpty() && userPresetFromJson (userPresetText, restored))
    {
        activeUserPreset = restored;
        pushPresetParams (restored.params, {});
    }
    else
    {
        activeUserPreset.reset();
        handOver.requestFactoryPreset ([this] { return getCurrentPresetIndex(); });
    }
}

void ZuvoRiserAudioProcessor::restoreNormalisedValues()
{
    // The state tree sets a parameter only when its plain value changes, so a switch the host
    // left at 0.3 would still read 0.3 after restoring a state that holds 0: the host compares
    // the normalised values it saved with those it reads back.
    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);

        if (parameter == nullptr)
            continue;

        const auto stored = parameters.getParameterAsValue (parameter->paramID).getValue();
        const float plain = stored.isVoid() ? parameter->convertFrom0to1 (parameter->getDefaultValue())
                                            : static_cast<float> (stored);
        const float normalised = parameter->convertTo0to1 (plain);

        if (! juce::approximatelyEqual (parameter->getValue(), normalised))
            parameter->setValueNotifyingHost (normalised);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZuvoRiserAudioProcessor();
}
