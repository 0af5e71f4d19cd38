# The line diff of the history recorder and the compare window (CRC-32 from zlib).
find_package(ZLIB REQUIRED)
target_sources(files_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/diff.cpp)
target_link_libraries(files_core PUBLIC ZLIB::ZLIB)
