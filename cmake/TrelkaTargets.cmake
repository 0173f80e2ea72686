# Helpers every folder uses, so that a subsystem adds itself without touching the top level.

# A static library of product code. It compiles against JUCE's headers with exactly the
# definitions JUCE itself was compiled with, and links the one JUCE library.
function(trelka_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC trelka_juce_api PRIVATE juce::juce_recommended_warning_flags)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY TRELKA_PROGRAM_LIBRARIES ${name})
endfunction()

# The program is JUCE's standalone wrapper around the processor: it takes every product library.
function(trelka_link_program)
    get_property(libraries GLOBAL PROPERTY TRELKA_PROGRAM_LIBRARIES)
    target_link_libraries(CorvaneTrelka_Standalone PRIVATE ${libraries})
endfunction()

# One GoogleTest executable; its main makes the test thread JUCE's message thread. SERIAL keeps
# its tests from running beside others (they share the display or the audio server).
function(trelka_add_test name)
    cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:trelka_test_main>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} trelka_juce_api GTest::gtest)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    set(properties)
    if(ARG_SERIAL)
        set(properties PROPERTIES RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST ${properties})
endfunction()

# A subsystem folder's library: every .cpp file in the folder. LIBRARIES names the other
# subsystem libraries it uses; one that does not exist yet is left out.
function(trelka_add_folder_library name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    trelka_add_library(${name} ${sources})
    foreach(library IN LISTS ARG_LIBRARIES)
        target_link_libraries(${name} PUBLIC $<TARGET_NAME_IF_EXISTS:${library}>)
    endforeach()
endfunction()

# A subsystem folder's test executable: every .cpp file in the test folder.
function(trelka_add_folder_test name)
    cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(libraries)
    foreach(library IN LISTS ARG_LIBRARIES)
        list(APPEND libraries $<TARGET_NAME_IF_EXISTS:${library}>)
    endforeach()
    trelka_add_test(${name} SOURCES ${sources} LIBRARIES ${libraries})
endfunction()
