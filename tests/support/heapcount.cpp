// Test support: the counting wrappers of malloc, calloc and realloc. Linked
// only into binaries that name heapcalls, which are linked with --wrap.
#include "heapcount.h"

std::atomic<uint64_t> trstest::heapcalls{0};

extern "C" {
void *__real_calloc(size_t n, size_t m);
void *__real_realloc(void *p, size_t n);
void *__wrap_malloc(size_t n) {
    trstest::heapcalls++;
    return __real_malloc(n);
}
void *__wrap_calloc(size_t n, size_t m) {
    trstest::heapcalls++;
    return __real_calloc(n, m);
}
void *__wrap_realloc(void *p, size_t n) {
    trstest::heapcalls++;
    return __real_realloc(p, n);
}
}
