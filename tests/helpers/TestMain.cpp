// The main function of every test program: a private HOME, JUCE's message manager, and a
// watch on JUCE's assertions, which fail the test that set them off.
#include "helpers/TestEnvironment.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace tovalix::test
{
namespace
{
    juce::File makeTemporaryHome()
    {
        char pattern[] = "/tmp/tovalix-test-home-XXXXXX";
        const char* made = ::mkdtemp (pattern);

        if (made == nullptr)
            std::abort();

        ::setenv ("HOME", made, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
        return juce::File (made);
    }

    juce::File& temporaryHome()
    {
        static juce::File home = makeTemporaryHome();
        return home;
    }

    /** Turns each JUCE assertion (logged in builds with JUCE_LOG_ASSERTIONS) into a test failure. */
    class AssertionLogger final : public juce::Logger
    {
    protected:
        void logMessage (const juce::String& message) override
        {
            std::fprintf (stderr, "%s\n", message.toRawUTF8());

            if (message.startsWith ("JUCE Assertion failure"))
                ADD_FAILURE() << message;
        }
    };
} // namespace

const juce::File& getTemporaryHome() { return temporaryHome(); }

void clearTemporaryHome()
{
    for (const auto& child : temporaryHome().findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        child.deleteRecursively();
}

ScopedTemporaryFolder::ScopedTemporaryFolder()
    : folder (temporaryHome().getNonexistentChildFile ("folder", {}, false))
{
    folder.createDirectory();
}

ScopedTemporaryFolder::~ScopedTemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace tovalix::test

int main (int argc, char** argv)
{
    const auto home = tovalix::test::getTemporaryHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        tovalix::test::AssertionLogger logger;
        juce::Logger::setCurrentLogger (&logger);

        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();

        juce::Logger::setCurrentLogger (nullptr);
    }

    home.deleteRecursively();
    return result;
}
