// JUCE's modules are built without ThreadSanitizer, so it cannot see how JUCE's own threads hand
// over: the timer thread that every value-tree state starts is reported when it is torn down.
// Those reports are about JUCE's internals, never about Tovalix's code, and are suppressed here.
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)

extern "C" const char* __tsan_default_suppressions();

extern "C" const char* __tsan_default_suppressions()
{
    return "race:juce::Timer::TimerThread\n";
}

 #endif
#endif
