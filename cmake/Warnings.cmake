# Flags for Tovalix's own source files only: JUCE's recommended warning flags and the chosen
# sanitizers. JUCE's module sources compile inside the same targets and keep their own settings.
get_target_property(tovalix_warning_flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
if(TOVALIX_WARNINGS_AS_ERRORS)
    list(APPEND tovalix_warning_flags -Werror)
endif()

function(tovalix_apply_own_code_flags)
    set_source_files_properties(${ARGN}
        PROPERTIES COMPILE_OPTIONS "${tovalix_warning_flags};${tovalix_sanitizer_flags}")
endfunction()
