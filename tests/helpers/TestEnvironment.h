#pragma once

#include <juce_core/juce_core.h>

namespace tovalix::test
{
/** The private home folder that every test program runs with: HOME points at it, so the
    per-user application-data folder (and with it the user preset folder) lies inside it and
    the tests never touch the real one.
*/
const juce::File& getTemporaryHome();

/** Removes everything inside the temporary home, for a test that needs a clean one. */
void clearTemporaryHome();

/** A fresh, empty folder inside the temporary home, deleted again when the object goes away. */
class ScopedTemporaryFolder
{
public:
    ScopedTemporaryFolder();
    ~ScopedTemporaryFolder();

    ScopedTemporaryFolder (const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator= (const ScopedTemporaryFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace tovalix::test
