// Clip and convert: 32-bit mix samples to the 16-bit samples the device gets.
#ifndef TRS_PLAYER_CLIPCOPY_H
#define TRS_PLAYER_CLIPCOPY_H

#include <stdint.h>

// Converts nbytes / 2 samples, each held within -TRS_CLIP16..TRS_CLIP16
// (32500, not the full 16-bit range), as trs_render16 holds them. Left and
// right stay interleaved.
void clipcopy(const int32_t *src, int16_t *dst, uint32_t nbytes);

#endif
