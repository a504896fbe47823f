# The one place that decides where JUCE comes from.
#
# TOVALIX_JUCE_DIR may name a JUCE 8 source tree (the usual route on Windows and macOS); it is
# added with JUCE's own CMakeLists, which also builds juceaide. Left empty, the build uses the
# module sources and CMake API unpacked from Debian's JUCE source packages into .deps/juce by
# scripts/fetch-juce.sh. Debian's prebuilt juceaide cannot run here, so the build never asks for
# it: no juce_add_binary_data, no generated JuceHeader.h.
set(TOVALIX_JUCE_DIR "" CACHE PATH "A JUCE 8 source tree; empty to use .deps/juce")

set(tovalix_juce_modules
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors
    juce_audio_utils juce_audio_plugin_client)

if(TOVALIX_JUCE_DIR)
    add_subdirectory("${TOVALIX_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    set(tovalix_juce_root "${PROJECT_SOURCE_DIR}/.deps/juce")
    file(GLOB tovalix_juce_cmake_dirs "${tovalix_juce_root}/cmake/JUCE-8*")
    if(NOT tovalix_juce_cmake_dirs OR NOT EXISTS "${tovalix_juce_root}/modules/juce_core/juce_core.h")
        message(FATAL_ERROR "JUCE 8 was not found in ${tovalix_juce_root}: run scripts/setup.sh, "
                            "or set TOVALIX_JUCE_DIR to a JUCE 8 source tree")
    endif()
    list(GET tovalix_juce_cmake_dirs 0 tovalix_juce_cmake_dir)

    set(JUCE_MODULES_DIR "${tovalix_juce_root}/modules" CACHE INTERNAL "The path to JUCE modules")
    include("${tovalix_juce_cmake_dir}/JUCEModuleSupport.cmake")
    include("${tovalix_juce_cmake_dir}/JUCEUtils.cmake")

    # Declared so that JUCE's CMake functions find the target; nothing here runs it.
    add_executable(juce::juceaide IMPORTED GLOBAL)

    foreach(module IN LISTS tovalix_juce_modules)
        juce_add_module("${JUCE_MODULES_DIR}/${module}" ALIAS_NAMESPACE juce)
    endforeach()

    # Debian's modules use the system's codecs and zlib instead of JUCE's bundled copies.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(tovalix_system_codecs REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
endif()
