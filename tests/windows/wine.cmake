# The Windows build's tests, run on this machine under wine. They reuse the
# host build's tests and scripts with the Windows programs put in place of
# the host ones, so both builds are held to the same expectations:
#   the converter's command-line tests against trsconv.exe, and trsconv.exe
#   beside the host trsconv on every XM file of the corpus;
#   tarsle.exe with no sound server, its console key, and its real output
#   recorded through a private sound server;
#   trsplay.exe's command line, files in sequence with refused ones among
#   them, and a quiet run recorded through the sound server.
# Included from tests/CMakeLists.txt in a cross build; TRS_HOST_BUILD names
# the host build with the converter tests and capturecheck.
set(windir ${CMAKE_CURRENT_LIST_DIR})
set(hostbuild "${TRS_HOST_BUILD}")

find_program(TRS_WINE wine)
set(missing "")
if(NOT TRS_WINE)
  set(missing "wine is not installed (scripts/deps.sh wine)")
elseif(TARSLE_MISSING)
  set(missing "tarsle.exe is not built: ${TARSLE_MISSING}")
elseif(NOT EXISTS "${hostbuild}/tests/converter_tests" OR NOT EXISTS "${hostbuild}/tests/capturecheck")
  set(missing "the host build at TRS_HOST_BUILD='${hostbuild}' has no converter_tests or capturecheck (build it with tests on)")
endif()
if(missing)
  add_test(NAME win_tests COMMAND ${CMAKE_COMMAND} -E echo "SKIPPED: ${missing}")
  set_tests_properties(win_tests PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
  return()
endif()

# The console-key check runs on a console, which wine provides on a terminal.
add_executable(keyfeed ${windir}/keyfeed.cpp)
target_link_libraries(keyfeed PRIVATE trswarnings)

# Each Windows program behind a small script, so that a test can run it as it
# runs the host program. The prefix is TRS_WINE_PREFIX, else one in this build.
set(TRS_WINE_PREFIX_DEFAULT ${CMAKE_BINARY_DIR}/wineprefix)
foreach(prog trsconv tarsle trsplay keyfeed)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine/${prog}
    CONTENT "#!/bin/sh
# ${prog} of the Windows build, under wine.
: \"\${TRS_WINE_PREFIX:=${TRS_WINE_PREFIX_DEFAULT}}\"
export TRS_WINE_PREFIX
exec bash '${windir}/wine.sh' '$<TARGET_FILE:${prog}>' \"$@\"
"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(wine ${CMAKE_BINARY_DIR}/wine)

add_test(NAME win_prefix COMMAND bash ${windir}/prefix.sh setup)
add_test(NAME win_prefix_end COMMAND bash ${windir}/prefix.sh cleanup)
set_tests_properties(win_prefix PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 120)
set_tests_properties(win_prefix_end PROPERTIES FIXTURES_CLEANUP wineprefix)

add_test(NAME win_converter_cli COMMAND ${hostbuild}/tests/converter_tests --gtest_filter=Cli.*)
set_tests_properties(win_converter_cli PROPERTIES ENVIRONMENT "TRSCONV_EXE=${wine}/trsconv;TRSCONV_PLATFORM=Win32")
add_test(NAME win_converter_corpus
  COMMAND bash ${windir}/samebytes.sh ${hostbuild}/converter/trsconv ${wine}/trsconv ${TRS_CORPUS})
add_test(NAME win_player_stdin COMMAND bash ${CMAKE_SOURCE_DIR}/tests/player/console.sh stdin ${wine}/tarsle)
add_test(NAME win_player_keys
  COMMAND python3 ${windir}/onpty.py ${wine}/keyfeed $<TARGET_FILE:tarsle>)
add_test(NAME win_player_e2e COMMAND bash ${windir}/retry.sh bash ${CMAKE_SOURCE_DIR}/tests/player/e2e.sh ${wine}/tarsle
  ${hostbuild}/tests/capturecheck ${CMAKE_BINARY_DIR}/player/carried.trs)

# trsplay.exe: its command line, then the host program's scripts through the sound server.
add_test(NAME win_trsplay_cli COMMAND bash ${windir}/trsplaycli.sh ${wine}/trsplay)
add_test(NAME win_trsplay_files COMMAND bash ${CMAKE_SOURCE_DIR}/tests/trsplay/trsplay.sh files ${wine}/trsplay
  ${CMAKE_SOURCE_DIR}/songs/theme.xm)
set_tests_properties(win_trsplay_files PROPERTIES ENVIRONMENT NO_PIPE_ARROWS=1)
# Wine's device loses frames on a loaded machine too often for the host's
# frame-exact recording across a pause: the quiet run asks for sound only.
add_test(NAME win_trsplay_quiet COMMAND bash ${CMAKE_SOURCE_DIR}/tests/trsplay/trsplay.sh quiet ${wine}/trsplay
  ${CMAKE_SOURCE_DIR}/songs/theme.xm)

# The Windows player without its song: at most 56 KB, only the system's DLLs.
# (48 KB held it while it played XM alone; three trackers' rule sets, the volume
# ramp and the song clock made it about 53 KB.)
add_test(NAME win_player_small COMMAND bash ${CMAKE_SOURCE_DIR}/tests/player/smallprogram.sh
  $<TARGET_FILE:tarsle> ${CMAKE_BINARY_DIR}/player/carried.trs 57344)
set_tests_properties(win_player_small PROPERTIES SKIP_RETURN_CODE 77)

set(wintests win_converter_cli win_converter_corpus win_player_stdin win_player_keys win_player_e2e
  win_trsplay_cli win_trsplay_files win_trsplay_quiet)
set_tests_properties(${wintests} PROPERTIES FIXTURES_REQUIRED wineprefix SKIP_RETURN_CODE 77 TIMEOUT 300)
# Real-time playback: alone, so that a busy machine does not starve the device.
# Without the stopped sound server: wine's own audio driver waits for it.
set_tests_properties(win_player_e2e PROPERTIES RUN_SERIAL TRUE ENVIRONMENT TRS_E2E_STOPPED=no)
set_tests_properties(win_trsplay_quiet PROPERTIES RUN_SERIAL TRUE)
