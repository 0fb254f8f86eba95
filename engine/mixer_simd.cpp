// The mixer's per-run loops in vector form: four frames at a time in SSE2
// lanes, or eight in AVX2 lanes where the processor has them (asked at run
// time; the AVX2 loops live in mixer_avx2.cpp, built for AVX2 alone). Without
// SSE2 (a 32-bit build that does not enable it) mixchunk runs the reference.
#include "mixer.h"

#if defined(TRS_MIXER_SSE2)
#include <emmintrin.h>

#include "mixer_vec.h"

namespace {

struct sse2 {
    static constexpr uint32_t BLOCK = 4;
    typedef __m128i reg;

    struct lanes {
        __m128i gain;      // 16-bit lanes: left, right, left, right, ... (as bit patterns)
        __m128i gainfix;   // all ones in lanes whose gain is 32768 or more (read as gain - 65536)
        __m128i frac;      // 32-bit lanes: the position fractions of the next block's frames
        __m128i fracstep;  // fraction gained over one block (modulo 2^32), every lane
    };

    static lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
        lanes l;
        l.gain =
            _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lg) | static_cast<uint32_t>(rg) << 16));
        l.gainfix = _mm_srai_epi16(l.gain, 15);
        // Fractions add modulo 2^32 whatever their carries into the whole part;
        // a backwards increment adds its complement.
        l.frac = _mm_setr_epi32(static_cast<int32_t>(fracof(q)), static_cast<int32_t>(fracof(q + inc)),
                                static_cast<int32_t>(fracof(q + 2 * inc)),
                                static_cast<int32_t>(fracof(q + 3 * inc)));
        l.fracstep = _mm_set1_epi32(static_cast<int32_t>(fracof(BLOCK * inc)));
        return l;
    }

    // 16-bit pairs (1024 - f, f) in 32-bit lanes: f * 65536 - f + 1024.
    static __m128i weights(lanes &l) {
        __m128i f = _mm_srli_epi32(l.frac, WEIGHT_SHIFT);
        __m128i w = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(f, 16), f), _mm_set1_epi32(WEIGHT_ONE));
        l.frac = _mm_add_epi32(l.frac, l.fracstep);
        return w;
    }

    // pairs: 16-bit lanes a0, b0, a1, b1, ... (point at pos, point after it).
    // a * (1024 - f) + b * f = 1024 * a + (b - a) * f, so the arithmetic shift
    // by 10 gives a + floor((b - a) * f / 1024), the reference's value.
    static __m128i interpolate(__m128i pairs, __m128i w) {
        return _mm_srai_epi32(_mm_madd_epi16(pairs, w), WEIGHT_BITS);
    }

    static __m128i values8(const uint32_t *pr, __m128i w) {
        __m128i bytes = _mm_setr_epi32(pairs8::two(pr), pairs8::two(pr + 2), 0, 0);
        // Bytes a0 b0 a1 b1 ... to signed 16-bit lanes: doubled, then shifted down.
        __m128i pairs = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        // The 8-bit value stays 8-bit through the interpolation, then takes the
        // gain's factor 256, within 16 bits.
        return _mm_slli_epi32(interpolate(pairs, w), GAIN8_SHIFT);
    }

    static __m128i values16(const int32_t *pr, __m128i w) {
        return interpolate(_mm_setr_epi32(pr[0], pr[1], pr[2], pr[3]), w);
    }

    // A ramp's line in the gains' lanes (left, right, left, right, ...).
    struct ramplanes {
        __m128i from, whole, part, to, len;
    };
    static ramplanes rampsetup(const rampline &r) {
        auto both = [](const void *field) { return _mm_set1_epi32(sidesof(field)); };
        return {both(r.from), both(r.whole), both(r.part), both(r.to), both(r.len)};
    }
    // The gains of four frames from place n, modulo 2^16 (which they fit).
    static void rampgains(lanes &l, const ramplanes &r, uint32_t n) {
        __m128i at =
            _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(n)), _mm_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3));
        __m128i g =
            _mm_add_epi16(_mm_add_epi16(r.from, _mm_mullo_epi16(r.whole, at)), _mm_mulhi_epu16(r.part, at));
        __m128i on = _mm_cmpgt_epi16(r.len, at);
        l.gain = _mm_or_si128(_mm_and_si128(on, g), _mm_andnot_si128(on, r.to));
        l.gainfix = _mm_srai_epi16(l.gain, 15);
    }

    // Adds four frames of values v (32-bit lanes holding 16-bit values) to d.
    static void addframes(int32_t *d, __m128i v, const lanes &l) {
        __m128i w = _mm_packs_epi32(v, v);  // exact: every value fits 16 bits
        w = _mm_unpacklo_epi16(w, w);       // v0 v0 v1 v1 v2 v2 v3 v3
        // (v * gain) >> 16, floored: the high half of the signed product, plus v
        // where the gain was read as gain - 65536. The sum fits 16 bits.
        __m128i lr = _mm_add_epi16(_mm_mulhi_epi16(w, l.gain), _mm_and_si128(w, l.gainfix));
        __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(lr, lr), 16);  // L0 R0 L1 R1, widened
        __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(lr, lr), 16);  // L2 R2 L3 R3
        int32_t *d1 = d + 4;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                         _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d)), lo));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d1),
                         _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d1)), hi));
    }
};

// Both gains below 2^15 (the common case): each frame's value v (within 16
// bits, sign-extended in its 32-bit lane) times the gain in both halves of the
// lane; the high halves of the 16-bit products are the floored product and
// its sign extension, with no packing or widening.
struct sse2half : sse2 {
    struct lanes : sse2::lanes {
        __m128i gl, gr;  // the gains in every 16-bit lane
    };
    static lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
        lanes l;
        static_cast<sse2::lanes &>(l) = sse2::setup(q, inc, lg, rg);
        l.gl = _mm_set1_epi16(static_cast<int16_t>(lg));
        l.gr = _mm_set1_epi16(static_cast<int16_t>(rg));
        return l;
    }
    static void addframes(int32_t *d, __m128i v, const lanes &l) {
        __m128i lv = _mm_mulhi_epi16(v, l.gl), rv = _mm_mulhi_epi16(v, l.gr);
        int32_t *d1 = d + 4;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d),
                         _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d)),
                                       _mm_unpacklo_epi32(lv, rv)));  // L0 R0 L1 R1
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d1),
                         _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d1)),
                                       _mm_unpackhi_epi32(lv, rv)));  // L2 R2 L3 R3
    }
};

}  // namespace

void mixrunsse2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
                int32_t rg, int64_t wrapat, int64_t wraplen, int32_t) {
    // The lane gains, as the run loop forms them (8-bit gains without their factor 256).
    const int shift = is16 ? 0 : GAIN8_SHIFT;
    const fixedgains g{lg, rg};
    if ((lg >> shift) < 0x8000 && (rg >> shift) < 0x8000)
        (is16 ? runvec<sse2half, pairs16, fixedgains>
              : runvec<sse2half, pairs8, fixedgains>)(pt, p, inc, m, d, g, wrapat, wraplen);
    else
        (is16 ? runvec<sse2, pairs16, fixedgains> : runvec<sse2, pairs8, fixedgains>)(pt, p, inc, m, d, g,
                                                                                      wrapat, wraplen);
}

// Along a ramp the gains take the whole lane form (they reach 65280).
void mixrampsse2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                 const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen, int32_t) {
    typedef linegains<sse2> G;
    const G g(r, n);
    (is16 ? runvec<sse2, pairs16, G> : runvec<sse2, pairs8, G>)(pt, p, inc, m, d, g, wrapat, wraplen);
}

void mixclip16sse2(int16_t *out, const int32_t *d, uint32_t n) {
    // The saturating pack keeps every value the bound lets through (beyond
    // 16 bits it only meets the bound sooner), then 16-bit min and max.
    const __m128i hi = _mm_set1_epi16(TRS_CLIP16), lo = _mm_set1_epi16(-TRS_CLIP16);
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i),
                         _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, b), lo), hi));
    }
    for (; i < n; i++) out[i] = clip16(d[i]);
}

#endif  // without SSE2 the mixer runs the reference loops (mixer.cpp)
