# Runs the song generator into the build folder and compares with the committed file.
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "makesong.py failed (${rc})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED} RESULT_VARIABLE diff)
if(NOT diff EQUAL 0)
  file(SIZE ${OUTPUT} newsize)
  file(SIZE ${COMMITTED} oldsize)
  message(FATAL_ERROR "generated ${OUTPUT} (${newsize} bytes) differs from ${COMMITTED} (${oldsize} bytes): "
    "regenerate with songs/makesong.py and commit both, or find what made the generator drift")
endif()
