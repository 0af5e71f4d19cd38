# Runs `formtool roundtrip` over every golden form file; a difference fails the test.
file(GLOB forms ${FOLDER}/*.twf)
execute_process(COMMAND ${TOOL} roundtrip ${forms} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "formtool roundtrip failed (${rc}):\n${out}${err}")
endif()

# A statement the writer does not produce is lost on the way: the tool must say so.
list(GET forms 0 first)
file(READ ${first} text)
string(REPLACE "EndProcedure" "  Debug 1\nEndProcedure" text "${text}")
get_filename_component(dir ${TOOL} DIRECTORY)
file(WRITE ${dir}/altered.twf "${text}")
execute_process(COMMAND ${TOOL} roundtrip ${dir}/altered.twf RESULT_VARIABLE rc OUTPUT_VARIABLE out)
if(rc EQUAL 0 OR NOT out MATCHES "Debug 1")
  message(FATAL_ERROR "formtool roundtrip missed a lost line (${rc}):\n${out}")
endif()
