// The channel mixer's per-run loops: the plain scalar loops, which define the
// sound, and the vector loops that mixchunk uses, which must give the same
// frames bit for bit. Shared by mixer.cpp, mixer_simd.cpp and their tests.
#ifndef TRS_ENGINE_MIXER_H
#define TRS_ENGINE_MIXER_H

#include <stdint.h>

#include "internal.h"

// Inside the runs the position is one 32.32 fixed-point number (whole points
// in the upper half). Its fraction is always a multiple of 2^22: requests clear
// it, steps add 10-bit fractions and mirrors negate it. So the top 10 bits hold
// the whole fraction, and frac >> 16 (what the interpolation weighs by) is
// exactly that 10-bit value times 64.
constexpr int POS_FRACBITS = 32;
constexpr int POS_TOSTEPUNITS = POS_FRACBITS - STEP_FRACBITS;  // position -> 1/1024 point

// One run of m frames of one channel added into d (m stereo frames): the
// position *p (32.32) advances by inc per frame; lg and rg are the run's gains
// (for 8-bit data already scaled by 256). The points read are pt[pos] and, when
// the fraction is not 0, pt[pos + 1]: the caller guarantees both lie within
// the sample and its guard point.
typedef void (*mixrun8fn)(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                          int32_t lg, int32_t rg);
typedef void (*mixrun16fn)(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                           int32_t lg, int32_t rg);

// The reference: one frame at a time, exactly as the sound is defined.
void run8ref(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
             int32_t rg);
void run16ref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
              int32_t rg);

// The same runs, several frames at a time where the processor allows it.
void run8(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
          int32_t rg);
void run16(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
           int32_t rg);

extern "C" {
// mixchunk with the reference loops: the same boundaries, one frame at a time.
int32_t *mixchunkref(playstate *st, uint32_t n, int32_t *dest);
}

#endif
