// The mixer's per-run loops in vector form: four frames at a time in SSE2
// lanes. Each frame goes through the same integer operations as the reference
// loops of mixer.cpp, regrouped, so the frames come out bit-identical. Without
// SSE2 (a 32-bit build that does not enable it) the reference loops run.
#include "mixer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {

constexpr uint32_t BLOCK = 4;  // frames per vector step

// Gains in 16-bit lanes: the reference multiplies a value within 16 bits by a
// gain of 0..65025 and floors the product's shift by 16, which is the high half
// of a 16 x 16-bit product. Runs whose gains do not fit take the reference.
constexpr int32_t GAIN_MAX = 0xFFFF;
constexpr int GAIN8_SHIFT = 8;  // 8-bit gains arrive scaled by 256; the scale moves to the value

// Per-run constants and the fractions of the next block.
struct lanes {
    __m128i gain;      // 16-bit lanes: left, right, left, right, ... (as bit patterns)
    __m128i gainfix;   // all ones in lanes whose gain is 32768 or more (read as gain - 65536)
    __m128i frac;      // 32-bit lanes: the position fractions of the next block's four frames
    __m128i fracstep;  // fraction gained over one block (modulo 2^32), every lane
};

inline uint32_t fracof(int64_t q) { return static_cast<uint32_t>(q); }

lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
    lanes l;
    l.gain = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lg) |
                                                 static_cast<uint32_t>(rg) << 16));
    l.gainfix = _mm_srai_epi16(l.gain, 15);
    // Fractions add modulo 2^32 whatever their carries into the whole part;
    // a backwards increment adds its complement.
    l.frac = _mm_setr_epi32(static_cast<int32_t>(fracof(q)), static_cast<int32_t>(fracof(q + inc)),
                            static_cast<int32_t>(fracof(q + 2 * inc)),
                            static_cast<int32_t>(fracof(q + 3 * inc)));
    l.fracstep = _mm_set1_epi32(static_cast<int32_t>(fracof(BLOCK * inc)));
    return l;
}

// The weights of the next block's four frames, as 16-bit pairs (1024 - f, f)
// in 32-bit lanes: f * 65536 - f + 1024. Moves the fractions on.
inline __m128i nextweights(lanes &l) {
    __m128i f = _mm_srli_epi32(l.frac, WEIGHT_SHIFT);
    __m128i w = _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(f, 16), f), _mm_set1_epi32(WEIGHT_ONE));
    l.frac = _mm_add_epi32(l.frac, l.fracstep);
    return w;
}

// pairs: 16-bit lanes a0, b0, a1, b1, ... (point at pos, point after it).
// a * (1024 - f) + b * f = 1024 * a + (b - a) * f, so the arithmetic shift by 10
// gives a + floor((b - a) * f / 1024), the reference's value, in 32-bit lanes.
inline __m128i interpolate(__m128i pairs, __m128i w) {
    return _mm_srai_epi32(_mm_madd_epi16(pairs, w), WEIGHT_BITS);
}

// Adds four frames of values v (32-bit lanes holding 16-bit values) to d.
inline void addframes(int32_t *d, __m128i v, const lanes &l) {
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

// The vector form of each width: the point at i and the one after it in one
// load, and four such pairs turned into interpolated values. The vector loops
// read the point after pos even at fraction 0 (its weight is then 0); that
// point lies past the guard point only on a run's first frame, right after a
// mirror onto a loop end at the sample's end, and that frame is mixed by the
// reference (a run that stands still there, with an increment of 0, goes to it
// whole).
struct vec8 : width8 {
    typedef int16_t pair;
    static constexpr int GAINSHIFT = GAIN8_SHIFT;
    static pair pairat(const uint8_t *pt, int32_t i) {
        int16_t v;
        memcpy(&v, pt + i, sizeof v);
        return v;
    }
    static __m128i values(pair p0, pair p1, pair p2, pair p3, __m128i w) {
        __m128i bytes = _mm_setr_epi16(p0, p1, p2, p3, 0, 0, 0, 0);
        // Bytes a0 b0 a1 b1 ... to signed 16-bit lanes: doubled, then shifted down.
        __m128i pairs = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        // The 8-bit value stays 8-bit through the interpolation, then takes the
        // gain's factor 256, within 16 bits.
        return _mm_slli_epi32(interpolate(pairs, w), GAIN8_SHIFT);
    }
};
struct vec16 : width16 {
    typedef int32_t pair;
    static constexpr int GAINSHIFT = 0;
    static pair pairat(const uint8_t *pt, int32_t i) {
        int32_t v;
        memcpy(&v, pt + 2 * ptrdiff_t{i}, sizeof v);
        return v;
    }
    static __m128i values(pair p0, pair p1, pair p2, pair p3, __m128i w) {
        return interpolate(_mm_setr_epi32(p0, p1, p2, p3), w);
    }
};

bool fits(int32_t g) { return g >= 0 && g <= GAIN_MAX; }

template <typename V>
void runvec(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
            int32_t lg, int32_t rg) {
    int32_t gl = lg >> V::GAINSHIFT, gr = rg >> V::GAINSHIFT;
    bool exact = ((lg | rg) & ((1 << V::GAINSHIFT) - 1)) == 0;
    if (m < BLOCK || inc == 0 || !exact || !fits(gl) || !fits(gr)) {
        runref<V>(pt, p, inc, m, d, lg, rg);
        return;
    }
    int64_t q = *p;
    if (fracof(q) == 0) {  // fraction 0: the reference reads only the point at pos
        runref<V>(pt, &q, inc, 1, d, lg, rg);
        d += 2;
        m--;
    }
    lanes l = setup(q, inc, gl, gr);
    for (; m >= BLOCK; m -= BLOCK, d += 2 * BLOCK) {
        typename V::pair p0 = V::pairat(pt, pointindex(q));
        typename V::pair p1 = V::pairat(pt, pointindex(q + inc));
        typename V::pair p2 = V::pairat(pt, pointindex(q + 2 * inc));
        typename V::pair p3 = V::pairat(pt, pointindex(q + 3 * inc));
        q += BLOCK * inc;
        addframes(d, V::values(p0, p1, p2, p3, nextweights(l)), l);
    }
    runref<V>(pt, &q, inc, m, d, lg, rg);  // the last frames, fewer than a block
    *p = q;
}

}  // namespace

void mixrun(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
            int32_t lg, int32_t rg) {
    (is16 ? runvec<vec16> : runvec<vec8>)(pt, p, inc, m, d, lg, rg);
}

#else  // no SSE2: the reference loops are the loops

void mixrun(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
            int32_t lg, int32_t rg) {
    mixrunref(pt, is16, p, inc, m, d, lg, rg);
}

#endif
