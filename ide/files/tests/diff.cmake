# The line diff: its tests, the dump tool (test-only) and, with Clang, its fuzz target.
add_executable(diff_dump diff_dump.cpp)
target_link_libraries(diff_dump PRIVATE files_core)

tw_test(files_diff_test
  SOURCES diff_test.cpp
  LIBS files_core tw_os tw_testsupport
  DEPENDS diff_dump
  LABELS files)
target_compile_definitions(files_diff_test PRIVATE
  TW_DIFF_DUMP="$<TARGET_FILE:diff_dump>" TW_DIFF_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/diff")

# Built with Clang only (scripts/fuzz); the engine compiled in, so that the fuzzer sees it.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(diff_fuzz fuzz_diff.cpp ../diff.cpp)
  target_include_directories(diff_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(diff_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(diff_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(diff_fuzz PRIVATE tw_os ZLIB::ZLIB)
endif()
