# The engine tests convert a few corpus songs to compare the two mixer paths on them.
set(TRS_TEST_LIBS trsconvcore)
