// The mixer's run loops in WebAssembly SIMD128 lanes, four frames at a time,
// for the page's engine module built with -msimd128 (the scalar module keeps
// the reference loops for browsers without SIMD). The run loop is the SSE2
// one (mixer_vec.h); only the lane operations are this instruction set's.
#include "mixer.h"

#if defined(TRS_MIXER_LANES) && defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include "mixer_vec.h"

namespace {

struct simd128 {
    static constexpr uint32_t BLOCK = 4;
    typedef v128_t reg;

    struct lanes {
        v128_t lg, rg;    // the gains, every 32-bit lane
        v128_t frac;      // the position fractions of the next block's frames
        v128_t fracstep;  // fraction gained over one block (modulo 2^32), every lane
    };

    static lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
        lanes l;
        l.lg = wasm_i32x4_splat(lg);
        l.rg = wasm_i32x4_splat(rg);
        // Fractions add modulo 2^32 whatever their carries into the whole part.
        l.frac = wasm_u32x4_make(fracof(q), fracof(q + inc), fracof(q + 2 * inc), fracof(q + 3 * inc));
        l.fracstep = wasm_u32x4_splat(fracof(BLOCK * inc));
        return l;
    }

    // 16-bit pairs (1024 - f, f) in 32-bit lanes: f * 65536 - f + 1024.
    static v128_t weights(lanes &l) {
        v128_t f = wasm_u32x4_shr(l.frac, WEIGHT_SHIFT);
        v128_t w = wasm_i32x4_add(wasm_i32x4_sub(wasm_i32x4_shl(f, 16), f), wasm_i32x4_splat(WEIGHT_ONE));
        l.frac = wasm_i32x4_add(l.frac, l.fracstep);
        return w;
    }

    // a * (1024 - f) + b * f = 1024 * a + (b - a) * f: its arithmetic shift
    // by 10 is the reference's a + floor((b - a) * f / 1024).
    static v128_t interpolate(v128_t pairs, v128_t w) {
        return wasm_i32x4_shr(wasm_i32x4_dot_i16x8(pairs, w), WEIGHT_BITS);
    }

    static v128_t values8(const uint32_t *pr, v128_t w) {
        v128_t bytes = wasm_i32x4_make(pairs8::two(pr), pairs8::two(pr + 2), 0, 0);
        // The 8-bit value, interpolated, takes the gain's factor 256: within 16 bits.
        return wasm_i32x4_shl(interpolate(wasm_i16x8_extend_low_i8x16(bytes), w), GAIN8_SHIFT);
    }

    static v128_t values16(const int32_t *pr, v128_t w) {
        return interpolate(wasm_i32x4_make(pr[0], pr[1], pr[2], pr[3]), w);
    }

    // Adds four frames of values v (within 16 bits) to d: (v * gain) >> 16,
    // the reference's product (within 32 bits for gains below 2^16), floored.
    static void addframes(int32_t *d, v128_t v, const lanes &l) {
        v128_t lv = wasm_i32x4_shr(wasm_i32x4_mul(v, l.lg), 16);
        v128_t rv = wasm_i32x4_shr(wasm_i32x4_mul(v, l.rg), 16);
        v128_t lo = wasm_i32x4_shuffle(lv, rv, 0, 4, 1, 5);  // L0 R0 L1 R1
        v128_t hi = wasm_i32x4_shuffle(lv, rv, 2, 6, 3, 7);  // L2 R2 L3 R3
        wasm_v128_store(d, wasm_i32x4_add(wasm_v128_load(d), lo));
        wasm_v128_store(d + 4, wasm_i32x4_add(wasm_v128_load(d + 4), hi));
    }
};

}  // namespace

void mixrunlanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                 int32_t rg, int64_t wrapat, int64_t wraplen, int32_t) {
    const fixedgains g{lg, rg};
    (is16 ? runvec<simd128, pairs16, fixedgains> : runvec<simd128, pairs8, fixedgains>)(pt, p, inc, m, d, g,
                                                                                        wrapat, wraplen);
}

// Along a ramp: the frames on the line itself through the reference (a few
// of a chunk's: the module's size is held), the rest at its end gains.
void mixramplanes(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                  const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top) {
    const uint32_t end = lineend(r);
    const uint32_t k = n >= end ? 0 : end - n < m ? end - n : m;
    (is16 ? runrampref<width16> : runrampref<width8>)(pt, p, inc, k, d, r, n, wrapat, wraplen);
    const int32_t s = is16 ? width16::SCALE : width8::SCALE;
    mixrunlanes(pt, is16, p, inc, m - k, d + 2 * size_t{k}, r.to[0] * s, r.to[1] * s, wrapat, wraplen, top);
}

void mixclip16lanes(int16_t *out, const int32_t *d, uint32_t n) {
    // The saturating narrow keeps every value the bound lets through, then 16-bit min and max.
    const v128_t hi = wasm_i16x8_splat(TRS_CLIP16), lo = wasm_i16x8_splat(-TRS_CLIP16);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        v128_t v = wasm_i16x8_narrow_i32x4(wasm_v128_load(d + i), wasm_v128_load(d + i + 4));
        wasm_v128_store(out + i, wasm_i16x8_min(wasm_i16x8_max(v, lo), hi));
    }
    for (; i < n; i++) out[i] = clip16(d[i]);
}

#endif
