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

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(kavel_add_subfolders)
    file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()
