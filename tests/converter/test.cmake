# The converter tests link the conversion core and run the built trsconv,
# whose path they get as TRSCONV_EXE; the program is built before them.
add_library(trsconvtestenv INTERFACE)
target_compile_definitions(trsconvtestenv INTERFACE TRSCONV_EXE="$<TARGET_FILE:trsconv>"
  TRS_PROJECT_VERSION="${PROJECT_VERSION}")
add_dependencies(trsconvtestenv trsconv)
set(TRS_TEST_LIBS trsconvcore trsconvtestenv)
