# Host interface tests: the player calls on built modules and on corpus songs
# (converted in process), two players on two threads, and the C module check.
find_package(Threads REQUIRED)
set(TRS_TEST_LIBS trsconvcore Threads::Threads)

# Symbol hygiene: the library's globals are the public calls alone, and a C
# host with its own render, load, start, ... links against it and plays.
string(REPLACE ";" "," allowed "${TRS_API_NAMES}")
add_test(NAME engine_symbols COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIB=$<TARGET_FILE:trsengine>
  "-DALLOWED=${allowed}" -P ${CMAKE_CURRENT_LIST_DIR}/symbols.cmake)
add_executable(ownnames ${CMAKE_CURRENT_LIST_DIR}/ownnames.c)
set_target_properties(ownnames PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(ownnames PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(ownnames PRIVATE trswarnings trsengine)
# The seven original calls before any load.
add_executable(beforeload ${CMAKE_CURRENT_LIST_DIR}/beforeload.c)
set_target_properties(beforeload PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
target_compile_options(beforeload PRIVATE -Wall -Wextra -Wpedantic -Werror)
target_link_libraries(beforeload PRIVATE trswarnings trscompat)
add_test(NAME engine_legacy_before_load COMMAND beforeload)
add_test(NAME engine_beside_host_names_song COMMAND trsconv ${CMAKE_SOURCE_DIR}/songs/theme.xm
  ${CMAKE_CURRENT_BINARY_DIR}/ownnames.trs)
set_tests_properties(engine_beside_host_names_song PROPERTIES FIXTURES_SETUP ownnamessong)
add_test(NAME engine_beside_host_names COMMAND ownnames ${CMAKE_CURRENT_BINARY_DIR}/ownnames.trs)
set_tests_properties(engine_beside_host_names PROPERTIES FIXTURES_REQUIRED ownnamessong)
