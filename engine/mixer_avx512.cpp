// The mixer's run loops in AVX-512 lanes, sixteen frames a block, adding into
// the AVX2 chunk's planes: a block's points come from one 64-byte window
// through one word permute (16-bit data) or, where the processor has VBMI,
// one byte permute (8-bit data). The stretch of blocks whose windows lie
// inside the sample (and before a forward loop's wrap) is mixed here; the
// rest of a run, and every run these windows do not fit, goes on through the
// AVX2 loops. Built for AVX-512 by the target pragma below; mixchunk calls
// it only when the processor has it.
#include "mixer.h"

#if defined(TRS_MIXER_AVX512)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
// GCC 12's AVX-512 shift intrinsics start from a deliberately undefined vector,
// which it then reports as maybe uninitialized.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "mixer_avx512.h"

namespace {
// The 16-bit loops in a function of their own, so that the entry below, which
// most tiny runs only pass through, sets up no frame for their vectors.
__attribute__((noinline)) void run16(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t lg,
                                     int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    runavx512<words>(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
}
}  // namespace

void mixrunavx512(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                  int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    // Runs of a few frames (a tiny loop's passes are runs of their own) and
    // loops too short for a few blocks between wraps go straight on to the
    // AVX2 loops.
    const int64_t span = int64_t{is16 ? SPAN<pairs16> : SPAN<pairs8>} * POINT;
    if (m < BLOCK / 2 || (wrapat != NOWRAP && wraplen < 4 * int64_t{BLOCK} * inc + span))
        mixrunavx2(pt, is16, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
    else if (is16)
        run16(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
    else if (mixervbmi())
        mixrun8avx512vbmi(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
    else
        mixrunavx2(pt, false, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
}

void mixrampavx512(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, const rampline &r,
                   uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    if (is16)
        rampavx512<words>(pt, p, inc, m, r, n, wrapat, wraplen, top, sd);
    else if (mixervbmi())
        mixramp8avx512vbmi(pt, p, inc, m, r, n, wrapat, wraplen, top, sd);
    else
        mixrampavx2(pt, false, p, inc, m, r, n, wrapat, wraplen, top, sd);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
