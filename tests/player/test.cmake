# The player's tests: the unit tests run the output layer against the scripted
# device; the script tests run the built tarsle on a terminal and, through a
# private sound server, check what it really plays.
add_library(scriptedsound OBJECT ${areadir}/scripted.cpp)
target_include_directories(scriptedsound PUBLIC ${areadir})
target_compile_options(scriptedsound PRIVATE ${TRS_WARNINGS})
target_link_libraries(scriptedsound PUBLIC trsplayer)
set(TRS_TEST_LIBS scriptedsound trsplayer)
