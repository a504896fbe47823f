#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>
#include <functional>

namespace juce::detail
{
// JUCE's own step of its Linux message loop (without modal loops there is no public one that
// can be run more than once).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace tovalix::test
{
/** Delivers messages, timer callbacks and window events on this (the message) thread until
    done() holds or the time runs out. Returns done()'s last answer.
*/
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

/** Delivers everything that arrives during the given time. */
inline void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}

/** True when windows can be opened: DISPLAY names an X server that JUCE reached.

    Outside an application JUCE leaves Xlib's default error handler in place, which ends the
    process on the first protocol error, and a server without a window manager lacks some of
    the atoms JUCE names. The first call therefore ignores X errors, as a JUCE application does.
*/
inline bool hasDisplay()
{
    const auto* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0 || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    static const bool tolerant = []
    {
        using ErrorHandler = int (*) (void*, void*);
        using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

        if (auto* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD))
        {
            if (auto* symbol = ::dlsym (x11, "XSetErrorHandler"))
                reinterpret_cast<SetErrorHandler> (symbol) ([] (void*, void*) { return 0; });

            ::dlclose (x11);
            return true;
        }

        return false;
    }();

    return tolerant;
}
} // namespace tovalix::test
