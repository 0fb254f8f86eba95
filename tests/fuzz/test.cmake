# The fuzz regression cases replay through the fuzz targets' own bodies.
set(TRS_TEST_LIBS trsfuzzlogic)
