# Sanitizers instrument Tovalix's own code (sources, tests, fuzz targets); JUCE's modules are
# linked uninstrumented, which keeps the sanitizer builds affordable. The runtime still sees
# every allocation and every lock. Fuzz builds also instrument our code for coverage.
set(tovalix_sanitizer_flags "")

if(TOVALIX_SANITIZERS)
    list(APPEND tovalix_sanitizer_flags -fsanitize=${TOVALIX_SANITIZERS} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${TOVALIX_SANITIZERS})
endif()

if(TOVALIX_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzz targets need clang (libFuzzer)")
    endif()
    list(APPEND tovalix_sanitizer_flags -fsanitize=fuzzer-no-link)
endif()
