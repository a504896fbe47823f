# One GoogleTest program per subsystem folder under tests/, each with the shared helpers in
# tests/helpers. ctest lists every test case on its own.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB tovalix_test_helper_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/helpers/*.cpp")
add_library(tovalix_test_helpers STATIC ${tovalix_test_helper_sources})
tovalix_link_shared_code(tovalix_test_helpers)
target_include_directories(tovalix_test_helpers PUBLIC "${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(tovalix_test_helpers PUBLIC GTest::gtest)
tovalix_apply_own_code_flags(${tovalix_test_helper_sources})

function(tovalix_add_test_suite name folder)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    tovalix_link_shared_code(${name})
    target_link_libraries(${name} PRIVATE tovalix_test_helpers GTest::gtest)
    tovalix_apply_own_code_flags(${sources})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${folder} TIMEOUT 300)
endfunction()

tovalix_add_test_suite(TovalixPresetTests presets)
tovalix_add_test_suite(TovalixEngineTests engine)
tovalix_add_test_suite(TovalixProcessorTests processor)
tovalix_add_test_suite(TovalixEditorTests editor)

# The processor tests start the built application under the test display.
if(TOVALIX_BUILD_APP AND TARGET TovalixProcessorTests AND TARGET Tovalix_Standalone)
    target_compile_definitions(TovalixProcessorTests PRIVATE
        TOVALIX_STANDALONE_APP="$<TARGET_FILE:Tovalix_Standalone>")
endif()
