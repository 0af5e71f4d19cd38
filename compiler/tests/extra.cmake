# A compilation ends with the post-processor run, so the end-to-end tests that use the staged
# installation need it staged first.
if(TARGET twpostprocessor)
  add_dependencies(compiler_tests twpostprocessor)
endif()

# Test-only driver of the front end (not staged): prints the files, logical lines with their
# line ids and the tokens of a source; the golden tests of compiler_tests run it.
add_executable(frontend_dump ${CMAKE_CURRENT_SOURCE_DIR}/tests/frontend_dump.cpp)
target_link_libraries(frontend_dump PRIVATE compiler_core)
add_dependencies(compiler_tests frontend_dump)
target_compile_definitions(compiler_tests PRIVATE TW_FRONTEND_DUMP="$<TARGET_FILE:frontend_dump>")

# With TW_COMPILER_FUZZ under Clang: build/compiler/source_fuzz <scratch corpus folder>
# testdata/compiler/source (new inputs go to the first folder).
if(TW_COMPILER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(source_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests/source_fuzz.cpp)
  target_link_libraries(source_fuzz PRIVATE compiler_core)
  target_compile_options(source_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(source_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

# Tests that load the runtime's libraries read them from the staged installation.
add_dependencies(compiler_tests tw_runtime_libraries)

# The library loader under AddressSanitizer, over damaged copies of the staged library
# files (the whole compiler is compiled in, so every read it makes is checked).
if(NOT TW_SANITIZE)
  add_executable(library_load_check ${TW_COMPILER_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/library_load_check.cpp
    ${CMAKE_SOURCE_DIR}/libmaker/library_reader.cpp ${CMAKE_SOURCE_DIR}/libmaker/library_writer.cpp)
  target_include_directories(library_load_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR})
  target_compile_options(library_load_check PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=all)
  target_link_options(library_load_check PRIVATE -fsanitize=address,undefined)
  find_package(ZLIB REQUIRED)
  target_link_libraries(library_load_check PRIVATE tw_os ZLIB::ZLIB)
  add_dependencies(library_load_check tw_runtime_libraries)
  add_test(NAME compiler.library_load_asan COMMAND library_load_check ${TW_HOME_DIR})
  set_tests_properties(compiler.library_load_asan PROPERTIES LABELS compiler TIMEOUT 300)
endif()

# Test-only driver of the expression compiler (not staged): prints the JavaScript and the
# result kind of one expression or assignment per line, or makes a whole program of
# assignment lines; the golden tests of compiler_tests run it.
add_executable(expression_dump ${CMAKE_CURRENT_SOURCE_DIR}/tests/expression_dump.cpp)
target_link_libraries(expression_dump PRIVATE compiler_core)
add_dependencies(compiler_tests expression_dump)
target_compile_definitions(compiler_tests PRIVATE TW_EXPRESSION_DUMP="$<TARGET_FILE:expression_dump>")

# The library file reader, for the tests that decode the JavaScript of old library files.
target_link_libraries(compiler_tests PRIVATE libmaker_core)
# With TW_COMPILER_FUZZ under Clang: build/compiler/unpacker_fuzz <scratch corpus folder>.
if(TW_COMPILER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(unpacker_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/unpacker_fuzz.cpp)
  target_link_libraries(unpacker_fuzz PRIVATE compiler_core)
  target_compile_options(unpacker_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(unpacker_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
# libFuzzer entry of the expression compiler (with TW_COMPILER_FUZZ, as the catalog's):
# build/compiler/expression_fuzz <scratch corpus> testdata/compiler/expressions/seeds
if(TW_COMPILER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(expression_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/expression_fuzz.cpp)
  target_link_libraries(expression_fuzz PRIVATE compiler_core)
  target_compile_options(expression_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(expression_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

# libFuzzer entry of the library loader (with TW_COMPILER_FUZZ):
# build/compiler/library_fuzz <scratch corpus> build/home/libraries
if(TW_COMPILER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(library_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/library_fuzz.cpp)
  target_link_libraries(library_fuzz PRIVATE compiler_core)
  target_compile_options(library_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(library_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()

# libFuzzer entry of the resident reader (with TW_COMPILER_FUZZ):
# build/compiler/resident_fuzz <scratch corpus> testdata/compiler/residents/seeds
if(TW_COMPILER_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(resident_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/resident_fuzz.cpp)
  target_link_libraries(resident_fuzz PRIVATE compiler_core)
  target_compile_options(resident_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(resident_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
