# The converter's C interface against the conversion core it wraps. The
# binary counts malloc, calloc and realloc (wrapped at link time), so that a
# conversion into a large enough buffer can be shown to allocate nothing.
add_library(convapiwrap INTERFACE)
target_link_options(convapiwrap INTERFACE "LINKER:--wrap=malloc,--wrap=calloc,--wrap=realloc")
find_package(Threads REQUIRED)
set(TRS_TEST_LIBS trsconvert trsconvcore convapiwrap Threads::Threads)

# Its only globals are the two calls, and it allocates nothing of its own.
add_test(NAME convert_api_symbols COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIB=$<TARGET_FILE:trsconvert>
  "-DALLOWED=trs_convert,trs_convert_size" -P ${CMAKE_SOURCE_DIR}/tests/api/symbols.cmake)
add_test(NAME convert_api_allocations COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM}
  -DLIB=$<TARGET_FILE:trsconvert> "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:trsconvertparts>,,>"
  -P ${CMAKE_CURRENT_LIST_DIR}/allocations.cmake)
