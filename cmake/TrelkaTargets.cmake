# Helpers every folder uses, so that a subsystem adds itself without touching the top level.

# A static library of product code. It compiles against JUCE's headers with exactly the
# definitions JUCE itself was compiled with, and links the one JUCE library.
function(trelka_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC trelka_juce_api PRIVATE juce::juce_recommended_warning_flags)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One GoogleTest executable; its main makes the test thread JUCE's message thread. SERIAL keeps
# its tests from running beside others (they share the display or the audio server). PREFIX
# goes before every test's name, so that `ctest -R <prefix>` selects the program's tests.
# SUITES registers one CTest test per named suite instead of one per test: the suite's tests
# run in one process, so a fixture that is slow to make (a whole report) is made once for all.
function(trelka_add_test name)
    cmake_parse_arguments(ARG "SERIAL" "PREFIX" "SOURCES;LIBRARIES;SUITES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:trelka_test_main>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} trelka_juce_api GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    set(properties)
    if(ARG_SERIAL)
        set(properties PROPERTIES RUN_SERIAL TRUE)
    endif()
    set(prefix)
    if(ARG_PREFIX)
        set(prefix TEST_PREFIX ${ARG_PREFIX})
    endif()
    if(ARG_SUITES)
        foreach(suite IN LISTS ARG_SUITES)
            add_test(NAME ${ARG_PREFIX}${suite} COMMAND ${name} --gtest_filter=${suite}.*)
            # A misspelt suite would run nothing and pass.
            set_tests_properties(${ARG_PREFIX}${suite} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests")
            if(ARG_SERIAL)
                set_tests_properties(${ARG_PREFIX}${suite} PROPERTIES RUN_SERIAL TRUE)
            endif()
        endforeach()
        return()
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST ${prefix} ${properties})
endfunction()

# Checks that every name in a link list is a library defined by now. Folders are added from the
# bottom of the stack up, so a library can only name what lies below it, and a misspelt name is a
# configure error instead of a silently missing link.
function(trelka_require_targets owner)
    foreach(library IN LISTS ARGN)
        if(NOT TARGET ${library})
            message(FATAL_ERROR "${owner} links ${library}, which is not a library defined below it")
        endif()
    endforeach()
endfunction()

# A subsystem folder's library: every .cpp file in the folder. LIBRARIES names exactly the other
# subsystem libraries whose headers the folder includes.
function(trelka_add_folder_library name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} holds no sources")
    endif()
    trelka_require_targets(${name} ${ARG_LIBRARIES})
    trelka_add_library(${name} ${sources})
    target_link_libraries(${name} PUBLIC ${ARG_LIBRARIES})
endfunction()

# A subsystem folder's test executable: every .cpp file in the test folder.
function(trelka_add_folder_test name)
    cmake_parse_arguments(ARG "" "PREFIX" "LIBRARIES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} holds no sources")
    endif()
    trelka_require_targets(${name} ${ARG_LIBRARIES})
    trelka_add_test(${name} PREFIX ${ARG_PREFIX} SOURCES ${sources} LIBRARIES ${ARG_LIBRARIES})
endfunction()
