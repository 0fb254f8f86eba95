// The mixer's per-run loops in vector form: four frames at a time in SSE2
// lanes. Each frame goes through the same integer operations as the reference
// loops of mixer.cpp, regrouped, so the frames come out bit-identical. Without
// SSE2 (a 32-bit build that does not enable it) the reference loops run.
#include "mixer.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {

constexpr uint32_t BLOCK = 4;  // frames per vector step

// Interpolation weights: 16-bit lanes pairing 1024 - f with f, where f is the
// position's fraction in 1/1024 point (the step's 10 fractional bits).
constexpr int16_t WEIGHT_ONE = 1 << STEP_FRACBITS;
constexpr int16_t FRAC_MASK = WEIGHT_ONE - 1;

// Gains in 16-bit lanes: the reference multiplies a value within 16 bits by a
// gain of 0..65025 and floors the product's shift by 16, which is the high half
// of a 16 x 16-bit product. Runs whose gains do not fit take the reference.
constexpr int32_t GAIN_MAX = 0xFFFF;
constexpr int GAIN8_SHIFT = 8;  // 8-bit gains arrive scaled by 256; the scale moves to the value

// Per-run constants and the fraction counter of the next block.
struct lanes {
    __m128i gain;      // 16-bit lanes: left, right, left, right, ... (as bit patterns)
    __m128i gainfix;   // all ones in lanes whose gain is 32768 or more (read as gain - 65536)
    __m128i frac;      // 16-bit lanes f0, f0, f1, f1, f2, f2, f3, f3 of the next block
    __m128i fracstep;  // fraction gained over one block, every lane
};

inline int32_t pointindex(int64_t q) { return static_cast<int32_t>(q >> POS_FRACBITS); }
inline int16_t stepunits(int64_t q) {
    return static_cast<int16_t>(static_cast<uint32_t>(q) >> POS_TOSTEPUNITS);
}

lanes setup(int64_t q, int64_t inc, int32_t lg, int32_t rg) {
    lanes l;
    l.gain = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lg) |
                                                 static_cast<uint32_t>(rg) << 16));
    l.gainfix = _mm_srai_epi16(l.gain, 15);
    // Fractions are multiples of 2^22, so they add as 10-bit numbers modulo 1024,
    // and a backwards increment adds its complement.
    int16_t f0 = stepunits(q), f1 = stepunits(q + inc), f2 = stepunits(q + 2 * inc),
            f3 = stepunits(q + 3 * inc);
    l.frac = _mm_setr_epi16(f0, f0, f1, f1, f2, f2, f3, f3);
    l.fracstep = _mm_set1_epi16(static_cast<int16_t>(stepunits(4 * inc)));
    return l;
}

// The weights (1024 - f, f) of the next block's four frames; moves the counter on.
inline __m128i nextweights(lanes &l) {
    const __m128i flip = _mm_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0);
    const __m128i base = _mm_setr_epi16(WEIGHT_ONE + 1, 0, WEIGHT_ONE + 1, 0, WEIGHT_ONE + 1, 0,
                                        WEIGHT_ONE + 1, 0);
    __m128i w = _mm_add_epi16(_mm_xor_si128(l.frac, flip), base);  // ~f + 1025 = 1024 - f
    l.frac = _mm_and_si128(_mm_add_epi16(l.frac, l.fracstep), _mm_set1_epi16(FRAC_MASK));
    return w;
}

// pairs: 16-bit lanes a0, b0, a1, b1, ... (point at pos, point after it).
// a * (1024 - f) + b * f = 1024 * a + (b - a) * f, so the arithmetic shift by 10
// gives a + floor((b - a) * f / 1024), the reference's value, in 32-bit lanes.
inline __m128i interpolate(__m128i pairs, __m128i w) {
    return _mm_srai_epi32(_mm_madd_epi16(pairs, w), STEP_FRACBITS);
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

// The point at i and the one after it, both in one load. The vector loops read
// the point after pos even at fraction 0 (its weight is then 0); that point
// lies past the guard point only on a run's first frame, right after a mirror
// onto a loop end at the sample's end, and that frame is mixed by the reference
// (a run that stands still there, with an increment of 0, goes to it whole).
inline int16_t pair8(const int8_t *pt, int32_t i) {
    int16_t v;
    memcpy(&v, pt + i, sizeof v);
    return v;
}
inline int32_t pair16(const uint8_t *pt, int32_t i) {
    int32_t v;
    memcpy(&v, pt + 2 * ptrdiff_t{i}, sizeof v);
    return v;
}

bool fits(int32_t g) { return g >= 0 && g <= GAIN_MAX; }

}  // namespace

void run8(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
          int32_t rg) {
    int32_t g8l = lg >> GAIN8_SHIFT, g8r = rg >> GAIN8_SHIFT;
    bool exact = ((lg | rg) & ((1 << GAIN8_SHIFT) - 1)) == 0;
    if (m < BLOCK || inc == 0 || !exact || !fits(g8l) || !fits(g8r)) {
        run8ref(pt, p, inc, m, d, lg, rg);
        return;
    }
    int64_t q = *p;
    if (static_cast<uint32_t>(q) == 0) {  // fraction 0: the reference reads only the point at pos
        run8ref(pt, &q, inc, 1, d, lg, rg);
        d += 2;
        m--;
    }
    lanes l = setup(q, inc, g8l, g8r);
    for (; m >= BLOCK; m -= BLOCK, d += 2 * BLOCK) {
        int16_t p0 = pair8(pt, pointindex(q));
        int16_t p1 = pair8(pt, pointindex(q + inc));
        int16_t p2 = pair8(pt, pointindex(q + 2 * inc));
        int16_t p3 = pair8(pt, pointindex(q + 3 * inc));
        q += 4 * inc;
        __m128i bytes = _mm_setr_epi16(p0, p1, p2, p3, 0, 0, 0, 0);
        // Bytes a0 b0 a1 b1 ... to signed 16-bit lanes: doubled, then shifted down.
        __m128i pairs = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);
        // The 8-bit value stays 8-bit through the interpolation, then takes the
        // gain's factor 256, within 16 bits.
        __m128i v = _mm_slli_epi32(interpolate(pairs, nextweights(l)), GAIN8_SHIFT);
        addframes(d, v, l);
    }
    run8ref(pt, &q, inc, m, d, lg, rg);  // the last frames, fewer than a block
    *p = q;
}

void run16(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
           int32_t rg) {
    if (m < BLOCK || inc == 0 || !fits(lg) || !fits(rg)) {
        run16ref(pt, p, inc, m, d, lg, rg);
        return;
    }
    int64_t q = *p;
    if (static_cast<uint32_t>(q) == 0) {  // fraction 0: the reference reads only the point at pos
        run16ref(pt, &q, inc, 1, d, lg, rg);
        d += 2;
        m--;
    }
    lanes l = setup(q, inc, lg, rg);
    for (; m >= BLOCK; m -= BLOCK, d += 2 * BLOCK) {
        int32_t p0 = pair16(pt, pointindex(q));
        int32_t p1 = pair16(pt, pointindex(q + inc));
        int32_t p2 = pair16(pt, pointindex(q + 2 * inc));
        int32_t p3 = pair16(pt, pointindex(q + 3 * inc));
        q += 4 * inc;
        addframes(d, interpolate(_mm_setr_epi32(p0, p1, p2, p3), nextweights(l)), l);
    }
    run16ref(pt, &q, inc, m, d, lg, rg);
    *p = q;
}

#else  // no SSE2: the reference loops are the loops

void run8(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
          int32_t rg) {
    run8ref(pt, p, inc, m, d, lg, rg);
}

void run16(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
           int32_t rg) {
    run16ref(pt, p, inc, m, d, lg, rg);
}

#endif
