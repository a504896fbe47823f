# The plug-in and its shared code. juce_add_plugin makes the static library "Tovalix" that the
# standalone application, the tests, the benchmarks and the fuzz targets all link.
juce_add_plugin(Tovalix
    PRODUCT_NAME "Tovalix"
    COMPANY_NAME "Quorel"
    VERSION 1.2.0
    PLUGIN_MANUFACTURER_CODE Quor
    PLUGIN_CODE Kq5w
    FORMATS Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

if(NOT TOVALIX_BUILD_APP)
    set_target_properties(Tovalix_Standalone PROPERTIES EXCLUDE_FROM_ALL TRUE)
endif()

# The factory preset bank, embedded at build time.
set(tovalix_generated_dir "${CMAKE_BINARY_DIR}/generated")
file(MAKE_DIRECTORY "${tovalix_generated_dir}")
add_custom_command(
    OUTPUT "${tovalix_generated_dir}/BinaryData.h" "${tovalix_generated_dir}/BinaryData.cpp"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${PROJECT_SOURCE_DIR}/resources/presets.json
            -DOUTPUT_DIR=${tovalix_generated_dir} -DSYMBOL=presets_json
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    DEPENDS "${PROJECT_SOURCE_DIR}/resources/presets.json" "${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake"
    COMMENT "Embedding resources/presets.json"
    VERBATIM)

file(GLOB_RECURSE tovalix_sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/source/*.cpp" "${PROJECT_SOURCE_DIR}/source/*.h")
tovalix_apply_own_code_flags(${tovalix_sources})

target_sources(Tovalix PRIVATE ${tovalix_sources} "${tovalix_generated_dir}/BinaryData.cpp")
target_include_directories(Tovalix PUBLIC "${PROJECT_SOURCE_DIR}/source" "${tovalix_generated_dir}")

target_compile_definitions(Tovalix PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STANDALONE_FILTER_WINDOW_USE_KIOSK_MODE=0)

if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR TOVALIX_SANITIZERS)
    # Route JUCE's assertions through the logger, where the tests catch them.
    target_compile_definitions(Tovalix PUBLIC JUCE_LOG_ASSERTIONS=1)
endif()

target_link_libraries(Tovalix
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_basics
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core)

if(TARGET PkgConfig::tovalix_system_codecs)
    target_link_libraries(Tovalix PUBLIC PkgConfig::tovalix_system_codecs)
endif()

# Lets a test, benchmark or fuzz target compile against the shared code with the same JUCE
# definitions and include paths, without compiling JUCE's modules a second time.
function(tovalix_link_shared_code target)
    target_link_libraries(${target} PRIVATE Tovalix)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Tovalix,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Tovalix,COMPILE_DEFINITIONS>)
endfunction()
