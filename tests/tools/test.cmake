# Tools tests: the renderer's pieces, the engine installed as a library, and
# the no-allocation test, whose malloc counters are linked in by wrapping.
set(TRS_TEST_LIBS trsrendercore mallocwrap)

add_test(NAME library_install COMMAND ${CMAKE_COMMAND}
  -DBUILD_DIR=${CMAKE_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/installcheck
  -DCONSUMER=${CMAKE_CURRENT_LIST_DIR}/consumer -DHOSTEXAMPLE=${CMAKE_SOURCE_DIR}/tools/hostexample.c
  -DTWOSONGS=${CMAKE_CURRENT_LIST_DIR}/twosongs.c -DSONG=${CMAKE_SOURCE_DIR}/songs/theme.xm
  -DSONG2=${TRS_CORPUS}/songs/milkytracker/theday.xm
  -DGENERATOR=${CMAKE_GENERATOR} -DC_COMPILER=${CMAKE_C_COMPILER} -DSANITIZE=${TRS_SANITIZE}
  -P ${CMAKE_CURRENT_LIST_DIR}/installcheck.cmake)
set_tests_properties(library_install PROPERTIES TIMEOUT 120)

# The Debian package, unpacked into a scratch root, with a C host built against
# it converting the modules of packagesongs.tsv (one per format) in memory.
set(trsplaybuilt OFF)
if(TARGET trsplay)
  set(trsplaybuilt ON)
endif()
add_test(NAME package_install COMMAND ${CMAKE_COMMAND}
  -DCPACK=${CMAKE_CPACK_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
  -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/packagecheck -DCONSUMER=${CMAKE_CURRENT_LIST_DIR}/consumer
  -DHOSTEXAMPLE=${CMAKE_SOURCE_DIR}/tools/hostexample.c -DTWOSONGS=${CMAKE_CURRENT_LIST_DIR}/twosongs.c
  -DCONVERTHOST=${CMAKE_CURRENT_LIST_DIR}/converthost.c -DSONGS=${CMAKE_CURRENT_LIST_DIR}/packagesongs.tsv
  -DCORPUS=${TRS_CORPUS} -DGENERATOR=${CMAKE_GENERATOR} -DC_COMPILER=${CMAKE_C_COMPILER}
  -DSANITIZE=${TRS_SANITIZE} -DTRSPLAY=${trsplaybuilt} -P ${CMAKE_CURRENT_LIST_DIR}/packagecheck.cmake)
set_tests_properties(package_install PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "skipped: no corpus")
