# The IDE's start-up, main window, shutdown and crash report, and the Tarnwick program.

# The build identification of the crash report and /VERSION: branch and revision.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --abbrev-ref HEAD
                OUTPUT_VARIABLE TW_GIT_BRANCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --short HEAD
                OUTPUT_VARIABLE TW_GIT_REVISION OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TW_GIT_BRANCH)
  set(TW_GIT_BRANCH "unknown")
endif()
if(NOT TW_GIT_REVISION)
  set(TW_GIT_REVISION "unknown")
endif()

add_library(frame_start_core STATIC
  buildinfo.cpp commandline.cpp crashreport.cpp environment.cpp layout.cpp startuptables.cpp
  shortcuts.cpp startup.cpp tabbar.cpp tabbarinput.cpp runonce.cpp updatecheck.cpp services/servicelog.cpp)
target_include_directories(frame_start_core PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The step file runner, and its host over the window layer, for every program on it.
add_library(frame_steps STATIC teststeps.cpp)
target_link_libraries(frame_steps PUBLIC frame_core Qt6::Core)
add_library(frame_step_host STATIC stephost.cpp)
target_link_libraries(frame_step_host PUBLIC frame_steps qv PRIVATE tw_os)
find_package(CURL REQUIRED)
find_package(EXPAT REQUIRED)
target_link_libraries(frame_start_core PUBLIC frame_steps frame_core files_core preferences_file Qt6::Core tw_os PRIVATE CURL::libcurl EXPAT::EXPAT)
set_source_files_properties(buildinfo.cpp PROPERTIES COMPILE_DEFINITIONS
  "TW_BUILD_IDENTIFICATION=\"${TW_GIT_BRANCH} ${TW_GIT_REVISION}\"")

tw_test(frame_start_core_test
  SOURCES tests/commandline_test.cpp tests/tabbar_test.cpp tests/layout_test.cpp
          tests/startup_test.cpp tests/crashreport_test.cpp
          tests/environment_test.cpp tests/startuptables_test.cpp tests/teststeps_test.cpp tests/shortcuts_test.cpp
          tests/runonce_test.cpp tests/tabbarinput_test.cpp tests/updatecheck_test.cpp
  LIBS frame_start_core tw_testsupport
  LABELS frame)

# The program, on the window layer. The About window's logo is compiled in.
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/about_logo.cpp
  COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/images/logo.png
          -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/about_logo.cpp -DSYMBOL=kAboutLogo -P ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/images/logo.png ${CMAKE_CURRENT_SOURCE_DIR}/embed.cmake
  VERBATIM)
add_library(frame_start_ui STATIC
  mainwindow.cpp mainmenus.cpp toolbar.cpp commands.cpp themeimages.cpp tabbardraw.cpp ide.cpp crashdialog.cpp
  runoncechannel.cpp updatewindow.cpp aboutwindow.cpp windowsteps.cpp ${CMAKE_CURRENT_BINARY_DIR}/about_logo.cpp)
find_package(Qt6 REQUIRED COMPONENTS Network Test)
target_link_libraries(frame_start_ui PUBLIC Qt6::Network frame_step_host frame_start_core preferences_core preferences_ui frame_ui qv editor_services files_ui build_ui build_sources build_after_ui run_ui tools_ui formdesigner_ui
                      debugger_ui)

add_executable(Tarnwick main.cpp)
target_link_libraries(Tarnwick PRIVATE frame_start_ui)
tw_stage(Tarnwick)

tw_test(frame_start_ui_test
  SOURCES tests/mainwindow_test.cpp tests/program_test.cpp tests/commands_test.cpp tests/handler_test.cpp
          tests/runoncechannel_test.cpp tests/handover_program_test.cpp tests/tabbar_ui_test.cpp tests/updatewindow_test.cpp
          tests/aboutwindow_test.cpp tests/frame_program_test.cpp tests/windowstate_program_test.cpp
  LIBS frame_start_ui tw_os tw_testsupport Qt6::Test
  DEPENDS Tarnwick
  ENVIRONMENT QT_QPA_PLATFORM=offscreen
  LABELS frame gui)

# Built with Clang only (CXX=clang++). Run it on a copy of the fixtures:
#   cp -r testdata/ide-start/fuzz /tmp/corpus && frame_start_fuzz -max_total_time=60 /tmp/corpus
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(frame_start_fuzz tests/fuzz_start.cpp commandline.cpp startuptables.cpp shortcuts.cpp
    buildinfo.cpp)
  target_include_directories(frame_start_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(frame_start_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(frame_start_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(frame_start_fuzz PRIVATE files_core preferences_file Qt6::Core tw_os)
  # cp -r testdata/ide-start/runonce-fuzz /tmp/corpus && frame_runonce_fuzz -max_total_time=60 /tmp/corpus
  add_executable(frame_runonce_fuzz tests/fuzz_runonce.cpp runonce.cpp)
  target_include_directories(frame_runonce_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(frame_runonce_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(frame_runonce_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(frame_runonce_fuzz PRIVATE Qt6::Core tw_os)
  # cp -r testdata/ide-start/versions-fuzz /tmp/corpus && frame_versions_fuzz -max_total_time=60 /tmp/corpus
  add_executable(frame_versions_fuzz tests/fuzz_versions.cpp updatecheck.cpp utilities.cpp catalog.cpp
    ${CMAKE_CURRENT_BINARY_DIR}/english_catalog.cpp)
  target_include_directories(frame_versions_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(frame_versions_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(frame_versions_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(frame_versions_fuzz PRIVATE Qt6::Core tw_os CURL::libcurl EXPAT::EXPAT)
endif()
