# trsplay's tests: its command line and display in the unit binary; the built
# program on a terminal and through a private sound server in the scripts.
set(TRS_TEST_LIBS trsplaycore)
if(TARGET trsplay)
  set(trsplaypath $<TARGET_FILE:trsplay>)
else()
  set(trsplaypath ${CMAKE_BINARY_DIR}/trsplay/trsplay-not-built)
endif()
foreach(mode terminal files sizes names)
  add_test(NAME trsplay_${mode} COMMAND bash ${areadir}/trsplay.sh ${mode} ${trsplaypath}
    ${CMAKE_SOURCE_DIR}/songs/theme.xm)
endforeach()
# A recording on a loaded machine can lose frames the program wrote: once more
# then (a wrong result fails both runs).
add_test(NAME trsplay_record COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/retry.sh bash ${areadir}/trsplay.sh
  record ${trsplaypath} ${CMAKE_SOURCE_DIR}/songs/theme.xm $<TARGET_FILE:trsrender>)
# The same at 48000 frames per second (-f): the device opened at that rate.
add_test(NAME trsplay_record48 COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/retry.sh bash ${areadir}/trsplay.sh
  record ${trsplaypath} ${CMAKE_SOURCE_DIR}/songs/theme.xm $<TARGET_FILE:trsrender> 48000)
set_tests_properties(trsplay_terminal trsplay_record trsplay_record48 trsplay_files trsplay_sizes trsplay_names
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# Real-time playback: alone, so that a busy machine does not starve the device.
# A resize that falls between reading the width and writing the display leaves a
# line drawn for the old width: on a loaded machine that window widens, so the
# terminal tests run alone.
set_tests_properties(trsplay_record trsplay_record48 trsplay_sizes trsplay_terminal PROPERTIES RUN_SERIAL TRUE)
