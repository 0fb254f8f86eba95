// Test support: the heap calls of a test binary linked with
// --wrap=malloc,--wrap=calloc,--wrap=realloc (the mallocwrap link options),
// counted in heapcalls by the wrappers in heapcount.cpp.
#ifndef TRS_TESTS_HEAPCOUNT_H
#define TRS_TESTS_HEAPCOUNT_H

#include <stddef.h>
#include <stdint.h>

#include <atomic>

namespace trstest {
extern std::atomic<uint64_t> heapcalls;
}  // namespace trstest

extern "C" {
void *__real_malloc(size_t n);  // the C library's own, past the counting
}

#endif
