// Channel mixer: mixchunk resamples every active channel by linear
// interpolation into a run of stereo frames, handling the three loop kinds.
// The frames to the next boundary are counted once per run, so the per-frame
// loops (one for 8-bit, one for 16-bit data) hold no boundary test, only the
// wrap of a forward loop. The plain loops are the reference; mixchunk runs the
// vector ones of mixer_simd.cpp and mixer_avx2.cpp.
#include "mixchannel.h"

void mixrunref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
               int32_t lg, int32_t rg) {
    (is16 ? runref<width16> : runref<width8>)(pt, p, inc, m, d, lg, rg, NOWRAP, 0);
}

namespace {

#if defined(TRS_MIXER_AVX2)
// The AVX2 window loops add into left and right planes on the stack, which
// are interleaved into dest once per pass instead of once per channel.
int32_t *mixallavx2(playstate *st, uint32_t n, int32_t *dest) {
    int32_t side[2 * MIX_PLANE];
    while (n != 0) {
        uint32_t k = n < MIX_SIDE ? n : MIX_SIDE;
        mixclearavx2(dest, 2 * k);
        // A run's last block may reach eight frames past the pass: cleared too.
        mixclearavx2(side, k + MIX_BLOCKROOM);
        mixclearavx2(side + MIX_PLANE, k + MIX_BLOCKROOM);
        int32_t *base = dest, *planes = side;
        auto run = [planes, base](const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                                int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top) {
            mixrunavx2(pt, is16, p, inc, m, d, lg, rg, wrapat, wraplen, top, planes + (d - base) / 2);
        };
        for (chanstate &c : st->chans)
            if (c.active != 0) mixchannel<true>(run, st, &c, k, dest);
        mixfoldavx2(dest, side, k);
        dest += 2 * size_t{k};
        n -= k;
    }
    return dest;
}
#endif

}  // namespace

#if !defined(TRS_MIXER_SSE2)
// The small engine, and builds without SSE2, mix with the reference loops alone.
extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<false>(plainrunref, st, n, dest);
}
#else
// The widest vector loops the processor has, chosen once per chunk.
extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
#if defined(TRS_MIXER_AVX2)
    if (mixeravx2()) return mixallavx2(st, n, dest);
#endif
    return mixall<true>(mixrunsse2, st, n, dest);
}
#endif
