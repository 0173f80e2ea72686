# Helpers every folder uses, so that a subsystem adds itself without touching the top level.

# A static library of product code. It compiles against JUCE's headers with exactly the
# definitions JUCE itself was compiled with, and links the one JUCE library.
function(trelka_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC trelka_juce_api PRIVATE juce::juce_recommended_warning_flags)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# One GoogleTest executable; its main makes the test thread JUCE's message thread and enforces
# the thread contracts (platform/ThreadContract.h). Its tests are
# labelled with the test folder's name (tools/sanitize.sh picks folders by label). SERIAL keeps
# its tests from running beside others (they share the display or the audio server). PREFIX
# goes before every test's name, so that `ctest -R <prefix>` selects the program's tests.
# SUITES registers one CTest test per named suite instead of one per test: the suite's tests
# run in one process, so a fixture that is slow to make (a whole report) is made once for all.
# ADDRESS_SPACE_TESTS names the tests that lower the process's address-space limit to make an
# allocation fail: they get the label address-space-limit instead, since no sanitizer runs in a
# limited address space (its shadow memory alone is larger).
function(trelka_add_test name)
    cmake_parse_arguments(ARG "SERIAL" "PREFIX" "SOURCES;LIBRARIES;SUITES;ADDRESS_SPACE_TESTS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:trelka_test_main>)
    # The platform library for the thread contracts the main enforces.
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} trelka_platform trelka_juce_api GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(discovery DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST)
    if(ARG_PREFIX)
        list(APPEND discovery TEST_PREFIX ${ARG_PREFIX})
    endif()
    set(properties)
    if(ARG_SERIAL)
        set(properties RUN_SERIAL TRUE)
    endif()
    if(ARG_SUITES)
        foreach(suite IN LISTS ARG_SUITES)
            add_test(NAME ${ARG_PREFIX}${suite} COMMAND ${name} --gtest_filter=${suite}.*)
            # A misspelt suite would run nothing and pass.
            set_tests_properties(${ARG_PREFIX}${suite} PROPERTIES
                FAIL_REGULAR_EXPRESSION "Running 0 tests" LABELS ${folder} ${properties})
        endforeach()
        return()
    endif()
    if(ARG_ADDRESS_SPACE_TESTS)
        list(JOIN ARG_ADDRESS_SPACE_TESTS ":" limited)
        gtest_discover_tests(${name} ${discovery} TEST_FILTER "-${limited}"
            PROPERTIES LABELS ${folder} ${properties})
        gtest_discover_tests(${name} ${discovery} TEST_FILTER "${limited}"
            PROPERTIES LABELS address-space-limit ${properties})
    else()
        gtest_discover_tests(${name} ${discovery} PROPERTIES LABELS ${folder} ${properties})
    endif()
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

# A subsystem folder's test executable: every .cpp file in the test folder. PREFIX and
# ADDRESS_SPACE_TESTS as for trelka_add_test.
function(trelka_add_folder_test name)
    cmake_parse_arguments(ARG "" "PREFIX" "LIBRARIES;ADDRESS_SPACE_TESTS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        message(FATAL_ERROR "${name}: ${CMAKE_CURRENT_SOURCE_DIR} holds no sources")
    endif()
    trelka_require_targets(${name} ${ARG_LIBRARIES})
    trelka_add_test(${name} PREFIX ${ARG_PREFIX} SOURCES ${sources} LIBRARIES ${ARG_LIBRARIES}
        ADDRESS_SPACE_TESTS ${ARG_ADDRESS_SPACE_TESTS})
endfunction()
