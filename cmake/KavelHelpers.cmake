# kavel_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable, registered
# with CTest test by test. Tests run from the build tree; KAVEL_MODULE_PATH tells the host
# stand-in where the freshly built module lies.
function(kavel_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "KAVEL_MODULE_PATH=$<TARGET_FILE:Kavel>"
                   LABELS "${T_LABELS}")
    add_dependencies(${T_NAME} Kavel)
endfunction()
