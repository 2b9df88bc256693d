# Runs one example of the documents (PROGRAM, from the example at WHERE) and
# fails unless it exits 0, writes nothing on standard error and prints
# exactly the text of EXPECTED, the output the document shows.
if(NOT EXPECTED)
  message(FATAL_ERROR "${WHERE}: the example shows no output: put what it prints in a bare "
    "fenced block after it")
endif()
execute_process(COMMAND "${PROGRAM}" OUTPUT_VARIABLE printed ERROR_VARIABLE errors
  RESULT_VARIABLE status)
file(READ "${EXPECTED}" shown)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WHERE}: the example exited with ${status}:\n${errors}")
endif()
if(NOT errors STREQUAL "")
  message(FATAL_ERROR "${WHERE}: the example wrote on standard error:\n${errors}")
endif()
if(NOT printed STREQUAL shown)
  message(FATAL_ERROR "${WHERE}: the example printed\n${printed}\nbut the document shows\n${shown}")
endif()
