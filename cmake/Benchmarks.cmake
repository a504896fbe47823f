# Google Benchmark programs: one per file in benchmarks/.
find_package(benchmark REQUIRED)

file(GLOB tovalix_benchmark_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/benchmarks/*.cpp")
foreach(source IN LISTS tovalix_benchmark_sources)
    get_filename_component(stem "${source}" NAME_WE)
    add_executable(${stem} "${source}")
    tovalix_link_shared_code(${stem})
    target_link_libraries(${stem} PRIVATE benchmark::benchmark)
    tovalix_apply_own_code_flags("${source}")
endforeach()
