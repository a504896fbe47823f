# libFuzzer targets: one per file in fuzz/, each a program that libFuzzer drives.
file(GLOB tovalix_fuzz_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/fuzz/*.cpp")
foreach(source IN LISTS tovalix_fuzz_sources)
    get_filename_component(stem "${source}" NAME_WE)
    add_executable(${stem} "${source}")
    tovalix_link_shared_code(${stem})
    target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
    tovalix_apply_own_code_flags("${source}")
endforeach()
