# The dialog layout engine and its descriptions: dialoggen compiles the XML files of dialogs/
# into the bytes the engine reads (run at build time, not installed).
find_package(EXPAT REQUIRED)

add_library(dialoggen_core STATIC dialoggen/dialoggen.cpp)
# numbers.def: the window and gadget names the descriptions use.
target_include_directories(dialoggen_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/dialoggen ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(dialoggen_core PUBLIC EXPAT::EXPAT)

add_executable(dialoggen dialoggen/main.cpp)
target_link_libraries(dialoggen PRIVATE dialoggen_core)

# One file per dialog; each names its description number.
set(TW_DIALOG_FILES about.xml diffdialog.xml filemonitor.xml find.xml updates.xml addtools.xml edittools.xml
  goto.xml grep.xml grepoutput.xml history.xml historyshutdown.xml projectoptions.xml preferences.xml build.xml
  compileroptions.xml targetoptions.xml createapp.xml template.xml structureviewer.xml)
list(TRANSFORM TW_DIALOG_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/dialogs/)
set(TW_BUILTIN_DIALOGS ${CMAKE_CURRENT_BINARY_DIR}/builtin_dialogs.cpp)
add_custom_command(
  OUTPUT ${TW_BUILTIN_DIALOGS}
  COMMAND dialoggen --catalog ${TW_ENGLISH_CATALOG} --output ${TW_BUILTIN_DIALOGS} ${TW_DIALOG_FILES}
  DEPENDS dialoggen ${TW_DIALOG_FILES} ${TW_ENGLISH_CATALOG}
  VERBATIM)

# The engine, a library of its own so that other programs open their descriptions with it.
add_library(dialog_engine STATIC
  dialogrecord.cpp dialoggeometry.cpp dialogmetrics.cpp dialogelements.cpp dialoggadgets.cpp dialogwindow.cpp)
target_link_libraries(dialog_engine PUBLIC frame_core qv)
# The IDE's own descriptions.
target_sources(frame_core PRIVATE ${TW_BUILTIN_DIALOGS})
target_sources(frame_ui PRIVATE builtindialogs.cpp)
target_link_libraries(frame_ui PUBLIC dialog_engine)

tw_test(dialoggen_test SOURCES tests/dialoggen_test.cpp LIBS dialoggen_core tw_os tw_testsupport DEPENDS dialoggen LABELS frame)
tw_test(dialoggeometry_test SOURCES tests/dialoggeometry_test.cpp LIBS dialog_engine LABELS frame)
tw_test(dialog_test SOURCES tests/dialog_test.cpp tests/dialoglayout_test.cpp
  LIBS frame_ui dialoggen_core
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  LABELS frame gui)
tw_test(dialog_program_test SOURCES tests/dialog_program_test.cpp LIBS tw_os Qt6::Core DEPENDS Tarnwick LABELS frame gui)

# Built with Clang only (CXX=clang++). Run it on a copy of the descriptions:
#   cp -r ide/frame/dialogs /tmp/corpus && dialoggen_fuzz -max_total_time=60 /tmp/corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(dialoggen_fuzz tests/fuzz_dialoggen.cpp dialoggen/dialoggen.cpp)
  target_include_directories(dialoggen_fuzz PRIVATE dialoggen ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(dialoggen_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(dialoggen_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(dialoggen_fuzz PRIVATE EXPAT::EXPAT)
endif()
