// The application itself: the built standalone starts on the test's display, shows its window
// and quits cleanly when asked to (Ctrl+C, which JUCE's standalone shell turns into a quit).
#include "helpers/TestEnvironment.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
/** The standalone's path, from the build; empty when the build does not make the application. */
juce::File standaloneApp()
{
#ifdef TOVALIX_STANDALONE_APP
    return juce::File (TOVALIX_STANDALONE_APP);
#else
    return {};
#endif
}

/** The names of the top-level windows on the display, from xwininfo; empty when it fails. */
juce::String listWindows()
{
    juce::ChildProcess xwininfo;

    if (! xwininfo.start (juce::StringArray { "xwininfo", "-root", "-children" }))
        return {};

    const auto output = xwininfo.readAllProcessOutput();
    xwininfo.waitForProcessToFinish (5000);
    return output;
}

/** The ids of the display's top-level windows named Tovalix that belong to the process pid.
    Other tests may show windows of that name on the same display at the same time.
*/
juce::StringArray tovalixWindowsOf (pid_t pid)
{
    juce::StringArray ids;

    for (const auto& line : juce::StringArray::fromLines (listWindows()))
    {
        if (! line.contains ("\"Tovalix\""))
            continue;

        const auto id = line.trim().upToFirstOccurrenceOf (" ", false, false);
        juce::ChildProcess xprop;

        if (! xprop.start (juce::StringArray { "xprop", "-id", id, "_NET_WM_PID" }))
            continue;

        const auto owner = xprop.readAllProcessOutput().fromLastOccurrenceOf ("=", false, false).trim();
        xprop.waitForProcessToFinish (5000);

        if (owner == juce::String (static_cast<int> (pid)))
            ids.add (id);
    }

    return ids;
}

bool xwininfoAvailable()
{
    juce::ChildProcess probe;
    return probe.start (juce::StringArray { "xwininfo", "-version" }) && probe.waitForProcessToFinish (5000)
        && probe.getExitCode() == 0;
}

/** A child process started with its own HOME; killed if the test leaves it running. */
class App
{
public:
    App (const juce::File& program, const juce::File& home)
    {
        std::vector<std::string> environment;
        std::string asanOptions = "ASAN_OPTIONS=";

        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const juce::String variable (*entry);

            if (variable.startsWith ("ASAN_OPTIONS="))
                asanOptions = variable.toStdString() + ":";
            else if (! variable.startsWith ("HOME="))
                environment.emplace_back (*entry);
        }

        environment.push_back ("HOME=" + home.getFullPathName().toStdString());

        // In a sanitizer build, the system's audio and X libraries that JUCE opens at run time
        // leave allocations behind at exit; they are not Tovalix's to fix. The unit tests check
        // Tovalix's own code for leaks.
        environment.push_back (asanOptions + "detect_leaks=0");

        std::vector<char*> envp;

        for (auto& e : environment)
            envp.push_back (e.data());

        envp.push_back (nullptr);

        auto path = program.getFullPathName().toStdString();
        char* argv[] = { path.data(), nullptr };
        started = ::posix_spawn (&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
    }

    ~App()
    {
        if (started && ! finished)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool isRunning()
    {
        if (! started || finished)
            return false;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            finished = true;

        return ! finished;
    }

    /** Waits up to the given time for the process to end; true when it did. */
    bool waitForExit (std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;

        while (isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        return finished;
    }

    void signal (int number) { ::kill (pid, number); }

    bool started = false, finished = false;
    pid_t pid = 0;
    int status = 0;
};

TEST (StandaloneApp, WindowAppearsAndTheAppQuitsCleanly)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "No DISPLAY: the application needs an X display (scripts/test.sh provides one).";

    const auto program = standaloneApp();

    if (! program.existsAsFile())
        GTEST_SKIP() << "The standalone application was not built here (" << program.getFullPathName() << ").";

    if (! xwininfoAvailable())
        GTEST_SKIP() << "xwininfo (x11-utils) is missing; it lists the display's windows.";

    tovalix::test::ScopedTemporaryFolder home;
    App app (program, home.get());
    ASSERT_TRUE (app.started);

    juce::StringArray ownWindows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (ownWindows.isEmpty() && app.isRunning() && std::chrono::steady_clock::now() < deadline)
    {
        ownWindows = tovalixWindowsOf (app.pid);

        if (ownWindows.isEmpty())
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }

    const bool windowShown = ! ownWindows.isEmpty();

    ASSERT_TRUE (app.isRunning()) << "the application ended by itself, status " << app.status;
    ASSERT_TRUE (windowShown) << "no window named Tovalix appeared";

    // Let it settle (device set-up, first paint), then ask it to quit.
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    app.signal (SIGINT);

    ASSERT_TRUE (app.waitForExit (std::chrono::seconds (20))) << "the application did not quit";
    EXPECT_TRUE (WIFEXITED (app.status)) << "ended by signal " << (WIFSIGNALED (app.status) ? WTERMSIG (app.status) : 0);
    EXPECT_EQ (WEXITSTATUS (app.status), 0);

    // Only a clean shutdown writes the shell's settings (its window position among them), and it
    // writes them into the HOME it was given.
    const auto settings = home.get().getChildFile (".config/Tovalix.settings");
    ASSERT_TRUE (settings.existsAsFile());
    EXPECT_TRUE (settings.loadFileAsString().contains ("windowX"));
    EXPECT_TRUE (tovalixWindowsOf (app.pid).isEmpty());
}
} // namespace
