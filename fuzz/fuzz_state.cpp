// Bytes as a plug-in state: given to setStateInformation as they are, and again as the XML text
// inside JUCE's binary wrapper (so that mutations of the text are not all refused for a wrong
// length). Aborts on a raw parameter value or an output sample that is not a finite number, and
// on a state of the processor's own that does not restore to the same parameter values, raw and
// normalised, whatever the host set in between.
#include "FuzzChecks.h"

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <unistd.h>
#include <vector>

using namespace tovalix::fuzz;

namespace
{
juce::File temporaryHome;

/** The processor as a host holds it, prepared for small blocks. */
struct Host
{
    Host()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 64);
        processor.prepareToPlay (48000.0, 64);
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    ZuvoRiserAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, 64 };
    juce::MidiBuffer midi;
};

Host* host = nullptr;

std::vector<float> rawValues (ZuvoRiserAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
    {
        const auto& id = dynamic_cast<juce::RangedAudioParameter&> (*p).paramID;
        const float raw = processor.parameters.getRawParameterValue (id)->load();
        requireFinite (raw, "raw parameter value", id);
        requireFinite (p->getValue(), "parameter value", id);
        values.push_back (raw);
    }

    return values;
}

std::vector<float> normalisedValues (ZuvoRiserAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());

    return values;
}

bool sameWithin (const std::vector<float>& a, const std::vector<float>& b, float tolerance)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            return false;

    return a.size() == b.size();
}

void restore (ZuvoRiserAudioProcessor& processor, const void* data, std::size_t size)
{
    processor.setStateInformation (data, static_cast<int> (std::min<std::size_t> (size, std::numeric_limits<int>::max())));
}

/** The bytes as the text inside JUCE's binary wrapper: magic, length, text, a closing zero. */
juce::MemoryBlock wrapAsStateText (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock block;
    const juce::uint32 header[2] = { juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (0x21324356)),
                                     juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (size)) };
    block.append (header, sizeof (header));
    block.append (data, size);
    block.append ("", 1);
    return block;
}

void removeTemporaryHome()
{
    temporaryHome.deleteRecursively();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    silenceJuceLog();

    // The processor reads and may write user presets under HOME: keep them in a private folder.
    char pattern[] = "/tmp/tovalix-fuzz-state-home-XXXXXX";

    if (::mkdtemp (pattern) == nullptr)
        std::abort();

    ::setenv ("HOME", pattern, 1);
    ::unsetenv ("XDG_CONFIG_HOME");
    ::unsetenv ("XDG_DATA_HOME");
    temporaryHome = juce::File (pattern);
    std::atexit (removeTemporaryHome);

    host = new Host();
    std::atexit ([] { delete host; host = nullptr; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& processor = host->processor;

    const auto wrapped = wrapAsStateText (data, size);

    for (const auto& [bytes, length] : { std::pair<const void*, std::size_t> { data, size },
                                         std::pair<const void*, std::size_t> { wrapped.getData(), wrapped.getSize() } })
    {
        restore (processor, bytes, length);
        const auto values = rawValues (processor);
        const auto normalised = normalisedValues (processor);

        // What the processor writes, it reads back to the same values, whatever the host set
        // in between.
        juce::MemoryBlock own;
        processor.getStateInformation (own);
        juce::Random random (static_cast<juce::int64> (size));

        for (auto* p : processor.getParameters())
            p->setValueNotifyingHost (random.nextFloat());

        restore (processor, own.getData(), own.getSize());
        require (rawValues (processor) == values, "own state does not restore to the same values");
        require (sameWithin (normalisedValues (processor), normalised, 1.0e-6f), "own state does not restore to the same normalised values");

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < host->buffer.getNumSamples(); ++i)
                host->buffer.setSample (c, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

        processor.processBlock (host->buffer, host->midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < host->buffer.getNumSamples(); ++i)
                requireFinite (host->buffer.getSample (c, i), "output sample");
    }

    return 0;
}
