# The kavel tool loads OpenImageIO, whose dependencies keep worker threads that wind down at
# process exit; LeakSanitizer's stop-the-world tracer has been seen to crash in that window
# ("Tracer caught signal 11") without any leak to report. Under the sanitizers the tool's own
# processes therefore run without leak detection (memory errors are still caught); every
# in-process suite, the renderer's threaded ones included, keeps it.
if(KAVEL_SANITIZE)
    set(KAVEL_TOOL_PROCESS_ENVIRONMENT "ASAN_OPTIONS=set:detect_leaks=0:abort_on_error=1")
else()
    set(KAVEL_TOOL_PROCESS_ENVIRONMENT "")
endif()

# Marks CTest tests that run the kavel tool as a process of its own.
function(kavel_tool_test_properties)
    if(KAVEL_TOOL_PROCESS_ENVIRONMENT)
        set_tests_properties(${ARGN} PROPERTIES
            ENVIRONMENT_MODIFICATION "${KAVEL_TOOL_PROCESS_ENVIRONMENT}")
    endif()
endfunction()

# kavel_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [RUNS_TOOL]): one GoogleTest
# executable, registered with CTest test by test. Tests run from the build tree;
# KAVEL_MODULE_PATH tells the host stand-in where the freshly built module lies. RUNS_TOOL:
# the tests start the kavel tool as a process.
function(kavel_add_test)
    cmake_parse_arguments(T "RUNS_TOOL" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    set(properties ENVIRONMENT "KAVEL_MODULE_PATH=$<TARGET_FILE:Kavel>" LABELS "${T_LABELS}")
    if(T_RUNS_TOOL AND KAVEL_TOOL_PROCESS_ENVIRONMENT)
        list(APPEND properties ENVIRONMENT_MODIFICATION "${KAVEL_TOOL_PROCESS_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    add_dependencies(${T_NAME} Kavel)
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(kavel_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
