// The mixer's run loops in AArch64 NEON lanes, four frames at a time. The
// run loop is the SSE2 one (mixer_vec.h); only the lane operations are this
// instruction set's. NEON is part of every AArch64 processor: no run-time
// choice.
#include "mixer.h"

#if defined(TRS_MIXER_LANES) && defined(__aarch64__)
#include <arm_neon.h>

#include "mixer_vec.h"

namespace {

struct neon {
    static constexpr uint32_t BLOCK = 4;
    typedef int32x4_t reg;

    struct lanes {
        int32x4_t lg, rg;     // the gains, every lane
        uint32x4_t frac;      // the position fractions of the next block's frames
        uint32x4_t fracstep;  // fraction gained over one block (modulo 2^32), every lane
    };

    static lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
        lanes l;
        l.lg = vdupq_n_s32(lg);
        l.rg = vdupq_n_s32(rg);
        // Fractions add modulo 2^32 whatever their carries into the whole part.
        const uint32_t f[4] = {fracof(q), fracof(q + inc), fracof(q + 2 * inc), fracof(q + 3 * inc)};
        l.frac = vld1q_u32(f);
        l.fracstep = vdupq_n_u32(fracof(BLOCK * inc));
        return l;
    }

    // 16-bit pairs (1024 - f, f) in 32-bit lanes: f * 65536 - f + 1024.
    static int32x4_t weights(lanes &l) {
        uint32x4_t f = vshrq_n_u32(l.frac, WEIGHT_SHIFT);
        uint32x4_t w = vaddq_u32(vsubq_u32(vshlq_n_u32(f, 16), f), vdupq_n_u32(WEIGHT_ONE));
        l.frac = vaddq_u32(l.frac, l.fracstep);
        return vreinterpretq_s32_u32(w);
    }

    // pairs: 16-bit lanes a0, b0, a1, b1, ...; a * (1024 - f) + b * f =
    // 1024 * a + (b - a) * f, whose arithmetic shift by 10 is the reference's
    // a + floor((b - a) * f / 1024). The products and their pairwise sums fit 32 bits.
    static int32x4_t interpolate(int16x8_t pairs, int32x4_t weights) {
        int16x8_t w = vreinterpretq_s16_s32(weights);
        int32x4_t lo = vmull_s16(vget_low_s16(pairs), vget_low_s16(w));
        int32x4_t hi = vmull_high_s16(pairs, w);
        return vshrq_n_s32(vpaddq_s32(lo, hi), WEIGHT_BITS);
    }

    static int32x4_t values8(const uint32_t *pr, int32x4_t w) {
        uint64_t bytes = static_cast<uint32_t>(pairs8::two(pr)) |
                         uint64_t{static_cast<uint32_t>(pairs8::two(pr + 2))} << 32;
        // The 8-bit value, interpolated, takes the gain's factor 256: within 16 bits.
        return vshlq_n_s32(interpolate(vmovl_s8(vcreate_s8(bytes)), w), GAIN8_SHIFT);
    }

    static int32x4_t values16(const int32_t *pr, int32x4_t w) {
        return interpolate(vreinterpretq_s16_s32(vld1q_s32(pr)), w);
    }

    // A ramp's line, each side's fields in every lane.
    struct ramplanes {
        int32x4_t from[2], whole[2], part[2], to[2], len[2];
    };
    static ramplanes rampsetup(const rampline &r) {
        ramplanes l;
        for (int k = 0; k < 2; k++) {
            l.from[k] = vdupq_n_s32(r.from[k]);
            l.whole[k] = vdupq_n_s32(r.whole[k]);
            l.part[k] = vdupq_n_s32(r.part[k]);
            l.to[k] = vdupq_n_s32(r.to[k]);
            l.len[k] = vdupq_n_s32(r.len[k]);
        }
        return l;
    }
    // The gains of four frames from place n (linegain's, in 32-bit lanes).
    static void rampgains(lanes &l, const ramplanes &r, uint32_t n) {
        const int32_t next[4] = {0, 1, 2, 3};
        int32x4_t at = vaddq_s32(vdupq_n_s32(static_cast<int32_t>(n)), vld1q_s32(next));
        int32x4_t g[2];
        for (int k = 0; k < 2; k++) {
            uint32x4_t frac = vshrq_n_u32(vreinterpretq_u32_s32(vmulq_s32(r.part[k], at)), 16);
            int32x4_t line =
                vaddq_s32(vaddq_s32(r.from[k], vmulq_s32(r.whole[k], at)), vreinterpretq_s32_u32(frac));
            line = vandq_s32(line, vdupq_n_s32(0xFFFF));  // modulo 2^16, as linegain
            g[k] = vbslq_s32(vcgtq_s32(r.len[k], at), line, r.to[k]);
        }
        l.lg = g[0];
        l.rg = g[1];
    }

    // Adds four frames of values v (within 16 bits) to d: (v * gain) >> 16,
    // the reference's product (within 32 bits for gains below 2^16), floored.
    static void addframes(int32_t *d, int32x4_t v, const lanes &l) {
        int32x4_t lv = vshrq_n_s32(vmulq_s32(v, l.lg), 16);
        int32x4_t rv = vshrq_n_s32(vmulq_s32(v, l.rg), 16);
        vst1q_s32(d, vaddq_s32(vld1q_s32(d), vzip1q_s32(lv, rv)));          // L0 R0 L1 R1
        vst1q_s32(d + 4, vaddq_s32(vld1q_s32(d + 4), vzip2q_s32(lv, rv)));  // L2 R2 L3 R3
    }
};

}  // namespace

void mixrunlanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                 int32_t rg, int64_t wrapat, int64_t wraplen, int32_t) {
    const fixedgains g{lg, rg};
    (is16 ? runvec<neon, pairs16, fixedgains> : runvec<neon, pairs8, fixedgains>)(pt, p, inc, m, d, g, wrapat,
                                                                                  wraplen);
}

void mixramplanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                  const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t) {
    typedef linegains<neon> G;
    const G g(r, n);
    (is16 ? runvec<neon, pairs16, G> : runvec<neon, pairs8, G>)(pt, p, inc, m, d, g, wrapat, wraplen);
}

void mixclip16lanes(int16_t *out, const int32_t *d, uint32_t n) {
    // The saturating narrow keeps every value the bound lets through, then 16-bit min and max.
    const int16x8_t hi = vdupq_n_s16(TRS_CLIP16), lo = vdupq_n_s16(-TRS_CLIP16);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        int16x8_t v = vcombine_s16(vqmovn_s32(vld1q_s32(d + i)), vqmovn_s32(vld1q_s32(d + i + 4)));
        vst1q_s16(out + i, vminq_s16(vmaxq_s16(v, lo), hi));
    }
    for (; i < n; i++) out[i] = clip16(d[i]);
}

#endif
