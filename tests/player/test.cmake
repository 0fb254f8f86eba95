# The player's tests: the unit tests run the output layer against the scripted
# device; the script tests run the built tarsle on a terminal and, through a
# private sound server, check what it really plays.
add_library(scriptedsound OBJECT ${CMAKE_CURRENT_LIST_DIR}/scripted.cpp)
target_include_directories(scriptedsound PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(scriptedsound PRIVATE trswarnings)
target_link_libraries(scriptedsound PUBLIC trsplayer)
set(TRS_TEST_LIBS scriptedsound trsplayer)

add_executable(capturecheck ${CMAKE_CURRENT_LIST_DIR}/capturecheck.cpp)
target_link_libraries(capturecheck PRIVATE trswarnings)
target_link_libraries(capturecheck PRIVATE trsoutput trsformat trscompat)

# Registered even without tarsle, so that a missing song or converter shows
# as a skipped test with its reason rather than as no test at all.
if(NOT TARSLE_MISSING)
  set(tarslepath $<TARGET_FILE:tarsle>)
else()
  set(tarslepath ${CMAKE_BINARY_DIR}/player/tarsle-not-built)
endif()
add_test(NAME player_stdin COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console.sh stdin ${tarslepath} "${TARSLE_MISSING}")
add_test(NAME player_terminal COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/console.sh terminal ${tarslepath} "${TARSLE_MISSING}")
add_test(NAME player_e2e COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/e2e.sh ${tarslepath} $<TARGET_FILE:capturecheck>
  ${CMAKE_BINARY_DIR}/player/carried.trs "${TARSLE_MISSING}")
set_tests_properties(player_stdin player_terminal player_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
if(NOT TRS_SANITIZE)
  # tarsle needs no C++ runtime (the sanitizers bring their own; its size varies
  # with the build type: not held here).
  add_test(NAME player_small COMMAND bash ${areadir}/smallprogram.sh ${tarslepath}
    ${CMAKE_BINARY_DIR}/player/carried.trs 0)
  set_tests_properties(player_small PROPERTIES SKIP_RETURN_CODE 77)
endif()
# Real-time playback: alone, so that a busy machine does not starve the device.
set_tests_properties(player_e2e PROPERTIES RUN_SERIAL TRUE)

# The ALSA backend over a PCM of the test's own, and the library's operations
# on a null device: a binary of its own, as the backend brings its own dscreate.
if(TARGET trsalsa)
  add_executable(alsa_tests ${areadir}/alsa/alsa_test.cpp)
  target_link_libraries(alsa_tests PRIVATE trswarnings trsalsa GTest::gtest_main)
  gtest_discover_tests(alsa_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 120)
endif()
