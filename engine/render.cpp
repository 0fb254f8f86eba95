// Render loop and channel mixer (placeholder until the mixer lands: silence).
#include <string.h>

#include "internal.h"

extern "C" {

void render(uint32_t n, int32_t *dest) { memset(dest, 0, size_t{n} * 2 * sizeof(int32_t)); }

int32_t *mixchunk(uint32_t n, int32_t *dest) {
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    return dest + 2 * size_t{n};
}

}  // extern "C"
