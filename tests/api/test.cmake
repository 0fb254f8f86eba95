# Host interface tests: the player calls on built modules and on corpus songs
# (converted in process), two players on two threads, and the C module check.
find_package(Threads REQUIRED)
set(TRS_TEST_LIBS trsconvcore Threads::Threads)
