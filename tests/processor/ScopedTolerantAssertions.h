#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>

namespace tovalix::test
{
/** While alive, JUCE assertions are printed but do not fail the running test. Only for a test
    that drives JUCE into a state its debug checks object to on purpose; keep the scope tight.
*/
class ScopedTolerantAssertions final : private juce::Logger
{
public:
    ScopedTolerantAssertions() noexcept : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
    }

    ~ScopedTolerantAssertions() override { juce::Logger::setCurrentLogger (previous); }

    ScopedTolerantAssertions (const ScopedTolerantAssertions&) = delete;
    ScopedTolerantAssertions& operator= (const ScopedTolerantAssertions&) = delete;

private:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "(tolerated) %s\n", message.toRawUTF8());
    }

    juce::Logger* previous;
};
} // namespace tovalix::test
