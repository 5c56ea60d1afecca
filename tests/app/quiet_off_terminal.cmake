# A long sum whose standard error is a pipe, not a terminal: the result on standard output and
# nothing on standard error (the progress line is for terminals only). The sum of q = Q, k = 10
# must take a few seconds, well past the quiet first second after which a terminal would show
# the line.
#   cmake -DCALC=<vadevuz-calc or its wrapper> -DQ=<q text> -DRESULT=<its result line>
#         -P quiet_off_terminal.cmake
execute_process(COMMAND ${CALC} --separator=, ${Q} 10
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT out STREQUAL "q=${Q}\nk=10\n${RESULT}\n")
  message(FATAL_ERROR "exit code ${code}, output:\n${out}\nstandard error:\n${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "standard error is not a terminal, yet it got:\n${err}")
endif()
