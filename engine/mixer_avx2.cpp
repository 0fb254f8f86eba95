// The mixer's vector run loop in AVX2 lanes, eight frames at a time. This file
// alone is built for AVX2; mixrun calls it only when the processor and the
// system say they have it.
#include "mixer.h"

#if defined(TRS_MIXER_AVX2)
#include <immintrin.h>

#include "mixer_vec.h"

namespace {

struct avx2 {
    static constexpr uint32_t BLOCK = 8;
    typedef __m256i reg;

    struct lanes {
        __m256i gain;      // 16-bit lanes: left, right, left, right, ... (as bit patterns)
        __m256i gainfix;   // all ones in lanes whose gain is 32768 or more (read as gain - 65536)
        __m256i frac;      // 32-bit lanes: the position fractions of the next block's frames
        __m256i fracstep;  // fraction gained over one block (modulo 2^32), every lane
    };

    static lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
        lanes l;
        l.gain = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lg) |
                                                        static_cast<uint32_t>(rg) << 16));
        l.gainfix = _mm256_srai_epi16(l.gain, 15);
        auto f = [&](int64_t k) { return static_cast<int32_t>(fracof(q + k * inc)); };
        l.frac = _mm256_setr_epi32(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
        l.fracstep = _mm256_set1_epi32(static_cast<int32_t>(fracof(BLOCK * inc)));
        return l;
    }

    // 16-bit pairs (1024 - f, f) in 32-bit lanes: f * 65536 - f + 1024.
    static __m256i weights(lanes &l) {
        __m256i f = _mm256_srli_epi32(l.frac, WEIGHT_SHIFT);
        __m256i w = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(f, 16), f),
                                     _mm256_set1_epi32(WEIGHT_ONE));
        l.frac = _mm256_add_epi32(l.frac, l.fracstep);
        return w;
    }

    // a * (1024 - f) + b * f, shifted by 10: a + floor((b - a) * f / 1024).
    static __m256i interpolate(__m256i pairs, __m256i w) {
        return _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), WEIGHT_BITS);
    }

    static __m256i values8(const uint32_t *pr, __m256i w) {
        __m128i bytes = _mm_setr_epi32(pairs8::two(pr), pairs8::two(pr + 2), pairs8::two(pr + 4),
                                       pairs8::two(pr + 6));
        // Bytes a0 b0 a1 b1 ... a7 b7, sign-extended to 16-bit lanes in order.
        __m256i v = interpolate(_mm256_cvtepi8_epi16(bytes), w);
        return _mm256_slli_epi32(v, GAIN8_SHIFT);  // the gain's factor 256, within 16 bits
    }

    static __m256i values16(const int32_t *pr, __m256i w) {
        // Built in registers: the pairs were just loaded one by one, and a wide
        // load of them from memory would wait for the narrow stores.
        return interpolate(_mm256_setr_epi32(pr[0], pr[1], pr[2], pr[3], pr[4], pr[5], pr[6], pr[7]), w);
    }

    // Adds eight frames of values v (32-bit lanes holding 16-bit values) to d.
    static void addframes(int32_t *d, __m256i v, const lanes &l) {
        // Within each 128-bit half: v0 v0 v1 v1 v2 v2 v3 v3 | v4 v4 ... v7 v7.
        __m256i w = _mm256_packs_epi32(v, v);
        w = _mm256_unpacklo_epi16(w, w);
        // (v * gain) >> 16, floored, as in the SSE2 loops: L0 R0 .. L3 R3 | L4 R4 .. L7 R7.
        __m256i lr = _mm256_add_epi16(_mm256_mulhi_epi16(w, l.gain), _mm256_and_si256(w, l.gainfix));
        __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(lr));
        __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(lr, 1));
        __m256i *d0 = reinterpret_cast<__m256i *>(d), *d1 = reinterpret_cast<__m256i *>(d + 8);
        _mm256_storeu_si256(d0, _mm256_add_epi32(_mm256_loadu_si256(d0), lo));
        _mm256_storeu_si256(d1, _mm256_add_epi32(_mm256_loadu_si256(d1), hi));
    }
};

}  // namespace

void mixrunavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen) {
    (is16 ? runvec<avx2, pairs16> : runvec<avx2, pairs8>)(pt, p, inc, m, d, lg, rg, wrapat,
                                                           wraplen);
}

#endif
