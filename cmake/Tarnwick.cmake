# The staged installation that programs and end-to-end tests run from.
set(TW_HOME_DIR ${CMAKE_BINARY_DIR}/home)
file(MAKE_DIRECTORY ${TW_HOME_DIR})

# tw_stage(<target> [<subfolder>]): copy the built program into the installation tree
# (a copy, not a link: programs find the installation from their own path).
function(tw_stage target)
  set(dest ${TW_HOME_DIR})
  if(ARGC GREATER 1)
    set(dest ${TW_HOME_DIR}/${ARGV1})
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
    VERBATIM)
endfunction()

# tw_test(<name> SOURCES ... [LIBS ...] [DEPENDS ...] [ENVIRONMENT ...] [LABELS ...])
# One GoogleTest executable; its cases are registered with CTest when the tests run.
function(tw_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS;ENVIRONMENT;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  # Tests that open windows in their own process end it without static destruction.
  set(test_main GTest::gtest_main)
  if("gui" IN_LIST T_LABELS)
    set(test_main tw_gui_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${test_main})
  target_compile_definitions(${name} PRIVATE
    TW_HOME_DIR="${TW_HOME_DIR}"
    TW_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TW_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/testdata"
    TW_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(props TIMEOUT 300)
  if(TW_SANITIZE)
    # Sanitized programs run several times slower; tests that start hundreds of them need longer.
    set(props TIMEOUT 900)
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# tw_web_engine_tests(<test>...): tests of this folder that close a Qt WebEngine page. In a
# sanitizer build they run without AddressSanitizer's new-delete-type-mismatch check: Qt
# WebEngine's own library frees one of its objects with the wrong size when a page goes
# (~WebContentsAdapter), and no suppression file can name that check. Every other check stays.
function(tw_web_engine_tests)
  if(NOT TW_SANITIZE)
    return()
  endif()
  set(text "")
  foreach(test IN LISTS ARGN)
    string(APPEND text "set_tests_properties([==[${test}]==] PROPERTIES ENVIRONMENT_MODIFICATION "
                       "ASAN_OPTIONS=string_append::new_delete_type_mismatch=0)\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/web_engine_tests.cmake)
  file(WRITE ${file} "${text}")
  # After the discovered tests' own include files, so the tests exist when it runs.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
