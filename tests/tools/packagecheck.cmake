# Builds the Debian package from a build tree, checks its contents, unpacks it
# into a scratch root (dpkg -x) and builds an outside C host against it, with
# pkg-config and with find_package, that converts each module of SONGS (see
# packagesongs.tsv) in memory through the installed converter: its title and
# instrument names must be the module's, its frames those of the packaged
# trsrender. Run with cmake -P; the caller passes CPACK, BUILD_DIR, WORK_DIR,
# CONSUMER, HOSTEXAMPLE, TWOSONGS, CONVERTHOST, SONGS, CORPUS, GENERATOR,
# C_COMPILER, SANITIZE and TRSPLAY (ON when the build has trsplay).
cmake_minimum_required(VERSION 3.16)  # lists keep their empty elements (empty names)
file(REMOVE_RECURSE ${WORK_DIR})
if(NOT EXISTS ${CORPUS})
  if("$ENV{CI}" STREQUAL "true")
    message(FATAL_ERROR "no corpus at ${CORPUS} (CI=true requires it)")
  endif()
  message("skipped: no corpus at ${CORPUS}")
  return()
endif()
set(root ${WORK_DIR}/root)
set(seconds 20)

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGV}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run(${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/pkg)
file(GLOB debs ${WORK_DIR}/pkg/*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one package in ${WORK_DIR}/pkg, found: ${debs}")
endif()

# What a user gets, and what stays inside.
run(dpkg-deb -c ${debs})
set(listing "${out}")
set(want usr/bin/trsconv usr/bin/trsrender usr/include/trsengine/converter/trsconvert.h
  usr/include/trsengine/engine/trsengine.h usr/include/trsengine/engine/engine.h
  usr/include/trsengine/format/trscheck.h usr/include/trsengine/format/trs.h
  usr/lib/libtrsconvert.a usr/lib/libtrsengine.a usr/lib/libtrscompat.a usr/lib/libtrsformat.a
  usr/lib/pkgconfig/trsengine.pc usr/lib/cmake/trsengine/trsengineConfig.cmake
  usr/lib/cmake/trsengine/trsengineTargets.cmake usr/share/doc/trsengine/LICENSE)
if(TRSPLAY)
  list(APPEND want usr/bin/trsplay)
endif()
foreach(f ${want})
  if(NOT listing MATCHES " \\./${f}\n")
    message(FATAL_ERROR "the package lacks ${f}:\n${listing}")
  endif()
endforeach()
foreach(f clipcopy.h libtrsoutput.a state.h internal.h ruleset.h)
  if(listing MATCHES "/${f}\n")
    message(FATAL_ERROR "the package holds the private ${f}")
  endif()
endforeach()
run(dpkg -x ${debs} ${root})

# The host, built by hand through pkg-config and as a CMake project through find_package.
set(sanflags "")
set(cmakeflags "")
if(SANITIZE)
  set(sanflags -fsanitize=address,undefined)
  set(cmakeflags -DCMAKE_C_FLAGS=-fsanitize=address,undefined
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined)
endif()
set(ENV{PKG_CONFIG_PATH} ${root}/usr/lib/pkgconfig)
run(pkg-config --cflags --libs trsengine)
string(STRIP "${out}" pc)
separate_arguments(pcflags UNIX_COMMAND "${pc}")
run(${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror ${sanflags} ${CONVERTHOST} ${pcflags}
  -o ${WORK_DIR}/converthost-pc)
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${WORK_DIR}/consumer -G ${GENERATOR}
  -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_PREFIX_PATH=${root}/usr -DHOSTEXAMPLE=${HOSTEXAMPLE}
  -DTWOSONGS=${TWOSONGS} -DCONVERTHOST=${CONVERTHOST} ${cmakeflags})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)

file(STRINGS ${SONGS} rows)
set(count 0)
foreach(row IN LISTS rows)
  if(row MATCHES "^#" OR row STREQUAL "")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(GET fields 0 path)
  list(GET fields 1 format)
  list(GET fields 2 title)
  list(SUBLIST fields 3 -1 names)
  set(module ${CORPUS}/${path})
  if(NOT EXISTS ${module})
    message(FATAL_ERROR "no ${module}")
  endif()
  set(ref ${WORK_DIR}/ref-${count}.wav)
  run(${root}/usr/bin/trsrender -q -s ${seconds} ${module} ${ref})
  foreach(host converthost-pc consumer/converthost)
    run(${WORK_DIR}/${host} ${module} ${seconds} ${ref})
    set(expect "format: ${format}\ntitle: ${title}\n")
    set(k 1)
    foreach(name IN LISTS names)
      string(APPEND expect "instrument ${k}: ${name}\n")
      math(EXPR k "${k} + 1")
    endforeach()
    # Sample names and warnings are printed too; the instrument lines alone are compared.
    string(REGEX REPLACE "  sample [0-9]+: [^\n]*\n" "" got "${out}")
    string(REGEX REPLACE "warning: [^\n]*\n" "" got "${got}")
    string(REGEX REPLACE "frames: [^\n]*\n" "" got "${got}")
    if(NOT got STREQUAL expect)
      file(WRITE ${WORK_DIR}/got.txt "${got}")
      file(WRITE ${WORK_DIR}/expected.txt "${expect}")
      message(FATAL_ERROR "${host} on ${path}: the module's names differ: "
        "diff ${WORK_DIR}/expected.txt ${WORK_DIR}/got.txt")
    endif()
  endforeach()
  message(STATUS "${path}: names and ${seconds} s of frames as the packaged trsrender gives")
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no modules in ${SONGS}")
endif()
