# Run as a test: fails when a product library defines a symbol of the test
# fakes (the scriptable fault file system, the fake streams, anything in the
# tests' namespace). Called with -DNM=<nm> -DLIBRARIES=<lib;lib;...>.
foreach(library ${LIBRARIES})
  execute_process(COMMAND ${NM} -C --defined-only ${library}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX MATCHALL "[^\n]*(korvel::testing::|FaultFileSystem|FakeStreams)[^\n]*" fakes "${symbols}")
  if(fakes)
    list(JOIN fakes "\n" shown)
    message(FATAL_ERROR "${library} holds test fakes:\n${shown}")
  endif()
endforeach()
message(STATUS "no fake in ${LIBRARIES}")
