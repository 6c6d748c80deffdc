# Writes what a program prints for one option into a file: cmake -DPROGRAM=… -DOPTION=…
# -DOUTPUT=… -P program_output.cmake. A failed run leaves no file behind.
execute_process(COMMAND ${PROGRAM} ${OPTION} OUTPUT_FILE ${OUTPUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUTPUT}.tmp)
  message(FATAL_ERROR "${PROGRAM} ${OPTION} failed: ${rc}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
