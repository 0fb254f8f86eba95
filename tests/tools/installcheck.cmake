# Installs the engine library from a build tree into a fresh prefix, builds the
# C host example against it as an outside project with find_package, and runs
# it. Run with cmake -P; the caller passes BUILD_DIR, WORK_DIR, CONSUMER,
# HOSTEXAMPLE, GENERATOR, C_COMPILER and SANITIZE; TWOSONGS, SONG and SONG2 (a
# second song, used when present) for the hosts of the player calls, built once
# through find_package and once through pkg-config.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/trsengine/engine/engine.h
    include/trsengine/engine/trsengine.h include/trsengine/format/trscheck.h
    include/trsengine/format/trs.h include/trsengine/converter/trsconvert.h
    lib/cmake/trsengine/trsengineConfig.cmake lib/pkgconfig/trsengine.pc
    share/doc/trsengine/LICENSE bin/trsconv bin/trsrender lib/libtrsconvert.a)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(f state.h internal.h ruleset.h)
  if(EXISTS ${prefix}/include/trsengine/engine/${f})
    message(FATAL_ERROR "a private header installed: ${f}")
  endif()
endforeach()

# A sanitizer build of the library needs the sanitizer runtime in the consumer too.
set(flags "")
if(SANITIZE)
  set(flags -DCMAKE_C_FLAGS=-fsanitize=address,undefined
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK_DIR}/consumer -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DHOSTEXAMPLE=${HOSTEXAMPLE}
  -DTWOSONGS=${TWOSONGS} ${flags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

# Without a file the example prints its usage and exits with 2: it linked and runs.
execute_process(COMMAND ${WORK_DIR}/consumer/hostexample RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: hostexample")
  message(FATAL_ERROR "the installed-library host example did not run: ${rc} ${err}")
endif()
message(STATUS "installed, found and linked from ${prefix}")

# Two songs through the installed converter; the second song from order 4 of
# the carried one when the corpus is absent.
run(${prefix}/bin/trsconv ${SONG} ${WORK_DIR}/a.trs)
if(EXISTS ${SONG2})
  run(${prefix}/bin/trsconv ${SONG2} ${WORK_DIR}/b.trs)
else()
  run(${prefix}/bin/trsconv ${SONG} ${WORK_DIR}/b.trs)
endif()
run(${WORK_DIR}/consumer/twosongs ${WORK_DIR}/a.trs ${WORK_DIR}/b.trs)

# The same host built by hand through pkg-config.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs trsengine OUTPUT_VARIABLE pc RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not find trsengine in ${prefix}/lib/pkgconfig")
endif()
separate_arguments(pcflags UNIX_COMMAND "${pc}")
set(sanflags "")
if(SANITIZE)
  set(sanflags -fsanitize=address,undefined)
endif()
run(${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${sanflags} ${TWOSONGS} ${pcflags}
  -o ${WORK_DIR}/twosongs-pc)
run(${WORK_DIR}/twosongs-pc ${WORK_DIR}/a.trs ${WORK_DIR}/b.trs)
message(STATUS "two songs at once through find_package and pkg-config")
