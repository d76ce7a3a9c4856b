# cmake -DLEVEL=<level executable> -P level-repeat.cmake: plays the bomb set's Grand Finale twice with the
# same seed and fails unless both runs throw and print the same counts (throw frames, contacts,
# destroyed actors, targets left, peak particles).
foreach(run 1 2)
  execute_process(COMMAND ${LEVEL} level-sets/bomb/level-012.xml 400 7
                  OUTPUT_VARIABLE output RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run ${run} of level ended with ${result}")
  endif()
  string(REGEX MATCH "throws [1-9][^\n]*" counts_${run} "${output}")
  if(counts_${run} STREQUAL "")
    message(FATAL_ERROR "run ${run} of level threw nothing:\n${output}")
  endif()
endforeach()
if(NOT counts_1 STREQUAL counts_2)
  message(FATAL_ERROR "one seed gave two runs:\n${counts_1}\n${counts_2}")
endif()
message(STATUS "${counts_1}")
