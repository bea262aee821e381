# Configures the project beside this file and passes only if the configure fails with both
# rules named: cmake -DBUILD=<folder> -P refused.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR} -B ${BUILD}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
foreach(expected "farbidder_client must not link Qt Widgets" "farbidder_client links thing")
  string(FIND "${out}" "${expected}" at)
  if(result EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "The configure should have failed with \"${expected}\":\n${out}")
  endif()
endforeach()
