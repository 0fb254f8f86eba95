# Installs the engine library from a build tree into a fresh prefix, builds the
# C host example against it as an outside project with find_package, and runs
# it. Run with cmake -P; the caller passes BUILD_DIR, WORK_DIR, CONSUMER,
# HOSTEXAMPLE, GENERATOR, C_COMPILER and SANITIZE.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/trsengine/engine/engine.h include/trsengine/engine/state.h
    include/trsengine/format/trs.h lib/cmake/trsengine/trsengineConfig.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# A sanitizer build of the library needs the sanitizer runtime in the consumer too.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_C_FLAGS=-fsanitize=address,undefined
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK_DIR}/consumer -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DHOSTEXAMPLE=${HOSTEXAMPLE} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

# Without a file the example prints its usage and exits with 2: it linked and runs.
execute_process(COMMAND ${WORK_DIR}/consumer/hostexample RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: hostexample")
  message(FATAL_ERROR "the installed-library host example did not run: ${rc} ${err}")
endif()
message(STATUS "installed, found and linked from ${prefix}")
