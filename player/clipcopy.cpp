// Clip and convert, shared by the player and the offline renderer.
#include "clipcopy.h"

void clipcopy(const int32_t *src, int16_t *dst, uint32_t nbytes) {
    for (uint32_t i = 0; i < nbytes / 2; i++) {
        int32_t v = src[i];
        if (v > 32500) v = 32500;
        if (v < -32500) v = -32500;
        dst[i] = static_cast<int16_t>(v);
    }
}
