// The mixer's vector run loop in AVX2 lanes, eight frames at a time. This file
// alone is built for AVX2; mixchunk calls it only when the processor and the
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

// A run's last frames are mixed as one whole block: the planes have room for it.
static_assert(MIX_BLOCKROOM >= avx2::BLOCK, "a plane holds one block past its pass");

// The AVX2 run proper: the positions live in lanes too, a whole part and a
// fraction per frame, each lane moving on by eight steps per block (with the
// carry out of the fraction, and the forward loop's wrap when there is one),
// and the point pairs come in with one gather. The gathers read the 16-bit
// pair at pos as one 32-bit word; for 8-bit data the word ending with the pair,
// so two bytes before it: every 8-bit sample lies behind the module header and
// tables, inside the image.
// HALFPLANAR: both gains are below 2^15 (see runwindow), and the blocks add
// into the planes at sd and sd + MIX_PLANE; the frames mixed one by one still
// go to d.
template <typename P, bool IS16, bool WRAP, bool HALFPLANAR = false>
void rungather(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
               int32_t rg, int64_t wrapat, int64_t wraplen, int32_t *sd = nullptr) {
    constexpr uint32_t BLOCK = avx2::BLOCK;
    int32_t gl = lg >> P::GAINSHIFT, gr = rg >> P::GAINSHIFT;
    bool exact = ((lg | rg) & ((1 << P::GAINSHIFT) - 1)) == 0;
    if (m < BLOCK || inc == 0 || !exact || !fits(gl) || !fits(gr)) {
        runref<P>(pt, p, inc, m, d, lg, rg, wrapat, wraplen);
        return;
    }
    int64_t q = *p;
    if (fracof(q) == 0) {  // fraction 0: the reference reads only the point at pos
        runref<P>(pt, &q, inc, 1, d, lg, rg, wrapat, wraplen);
        d += 2;
        if (HALFPLANAR) sd++;
        m--;
    }
    avx2::lanes l = avx2::setup(q, inc, gl, gr);
    const __m256i halfl = _mm256_set1_epi16(static_cast<int16_t>(gl));
    const __m256i halfr = _mm256_set1_epi16(static_cast<int16_t>(gr));
    int32_t at[BLOCK];  // the first block's whole positions, wrapped as the run goes
    for (int64_t k = 0, qk = q; k < BLOCK; k++) {
        at[k] = pointindex(qk);
        qk += inc;
        if (WRAP) qk -= qk >= wrapat ? wraplen : 0;
    }
    __m256i idx = _mm256_setr_epi32(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]);
    const int64_t block = BLOCK * inc;  // a lane's move per block, as a whole part and a fraction
    const __m256i wholestep = _mm256_set1_epi32(static_cast<int32_t>(block >> POS_FRACBITS));
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);
    const __m256i last = _mm256_set1_epi32(pointindex(WRAP ? wrapat : 0) - 1);
    const __m256i looplen = _mm256_set1_epi32(pointindex(wraplen));
    // Per 32-bit word [x, x, a, b]: a and b into the high bytes of two 16-bit lanes.
    const __m256i spread = _mm256_setr_epi8(-128, 2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11,
                                            -128, 14, -128, 15, -128, 2, -128, 3, -128, 6, -128, 7,
                                            -128, 10, -128, 11, -128, 14, -128, 15);
    const int *base = reinterpret_cast<const int *>(IS16 ? pt : pt - 2);
    uint32_t blocks = m / BLOCK;
    for (uint32_t j = 0; j < blocks; j++, d += 2 * BLOCK) {
        __m256i pairs;
        if (IS16) {
            pairs = _mm256_i32gather_epi32(base, idx, 2);
        } else {
            __m256i words = _mm256_i32gather_epi32(base, idx, 1);
            pairs = _mm256_srai_epi16(_mm256_shuffle_epi8(words, spread), 8);
        }
        __m256i frac = l.frac;
        __m256i v = avx2::interpolate(pairs, avx2::weights(l));
        if (!IS16) v = _mm256_slli_epi32(v, GAIN8_SHIFT);
        if (HALFPLANAR) {
            // As in runwindow: the high halves of 16-bit products, already extended to 32 bits.
            __m256i *s0 = reinterpret_cast<__m256i *>(sd), *s1 = reinterpret_cast<__m256i *>(sd + MIX_PLANE);
            _mm256_storeu_si256(s0, _mm256_add_epi32(_mm256_loadu_si256(s0), _mm256_mulhi_epi16(v, halfl)));
            _mm256_storeu_si256(s1, _mm256_add_epi32(_mm256_loadu_si256(s1), _mm256_mulhi_epi16(v, halfr)));
            sd += BLOCK;
        } else {
            avx2::addframes(d, v, l);
        }
        // The carry out of the fraction: the new fraction below the old one, unsigned.
        __m256i carry = _mm256_cmpgt_epi32(_mm256_xor_si256(frac, sign), _mm256_xor_si256(l.frac, sign));
        idx = _mm256_sub_epi32(_mm256_add_epi32(idx, wholestep), carry);
        if (WRAP) idx = _mm256_sub_epi32(idx, _mm256_and_si256(_mm256_cmpgt_epi32(idx, last), looplen));
    }
    m -= blocks * BLOCK;
    if (blocks != 0)  // the next frame is lane 0's
        q = int64_t{_mm256_cvtsi256_si32(idx)} * (int64_t{1} << POS_FRACBITS) +
            static_cast<uint32_t>(_mm256_cvtsi256_si32(l.frac));
    runref<P>(pt, &q, inc, m, d, lg, rg, wrapat, wraplen);  // the last frames, fewer than a block
    *p = q;
}

// Low steps: eight frames span so few points that two 16-byte loads (one per
// half of the block, four frames each) hold every pair, and a byte shuffle
// takes the place of the gather. The lanes carry only the fractions; each
// frame's point, relative to the first of its half, is a per-run constant
// plus the carry out of the fraction. A window never reaches outside points
// 0..top: the blocks are counted ahead to the first whose windows would, or
// that holds the forward loop's wrap, and that one is mixed frame by frame
// (a few per loop pass).
// PLANAR: the frames go to left and right planes at sd and sd + MIX_PLANE, in
// order, and need no interleaving (the chunk folds the planes in once).
// HALFGAIN (planes only): both gains are below 2^15 (for 8-bit data, once the
// factor 256 is taken out), the common case, which takes the products in 16 bits.
template <typename P, bool IS16, bool BACK, bool WRAP, bool SPLITLANES, bool ONE, bool PLANAR, bool HALFGAIN>
void runwindow(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
               int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    constexpr bool SPLIT = SPLITLANES && !PLANAR;
    constexpr uint32_t BLOCK = avx2::BLOCK;
    constexpr int32_t SPAN = IS16 ? 8 : 16;  // points in one 16-byte window
    constexpr int SIZE = IS16 ? 2 : 1;
    // A backward half's window ends with the half's first pair.
    constexpr int32_t OFF = BACK ? SPAN - 2 : 0;
    // Shuffle controls from a point offset r: 16-bit, the four bytes of points
    // r and r + 1; 8-bit, the two bytes into the high halves of two 16-bit
    // lanes (the values times 256), the others zeroed by their top bit (which
    // a carry added to every byte keeps).
    constexpr int32_t CTRLMUL = IS16 ? 0x02020202 : 0x01000100;
    constexpr int32_t CTRLADD = IS16 ? OFF * 0x02020202 + 0x03020100 : OFF * 0x01000100 + 0x01800080;

    int64_t q = *p;
    // SPLIT: the lanes hold frames 0, 1, 4, 5 | 2, 3, 6, 7, so that the left
    // and right values interleave within each 128-bit half; otherwise 0..3 | 4..7.
    constexpr int FRAME[8] = {0, 1, SPLIT ? 4 : 2, SPLIT ? 5 : 3, SPLIT ? 2 : 4, SPLIT ? 3 : 5, 6, 7};
    // ONE: a single window, loaded into both halves, holds the whole block.
    const int64_t inc4 = ONE ? 0 : FRAME[4] * inc, inc8 = BLOCK * inc;

    // Per half: the whole parts of the frames' steps from the window's first
    // frame turned into controls, and their fractions, worked out in lanes
    // (a chain of scalar products and lane inserts cost more per run): for
    // inc = H * 2^32 + L, k * inc has the whole part k * H plus the carry of
    // k * L (taken exactly from its 16-bit halves) and the fraction k * L
    // modulo 2^32.
    constexpr int SUB = ONE ? 0 : FRAME[4];
    const __m256i kth = _mm256_setr_epi32(FRAME[0], FRAME[1], FRAME[2], FRAME[3], FRAME[4] - SUB,
                                          FRAME[5] - SUB, FRAME[6] - SUB, FRAME[7] - SUB);
    const uint32_t incl = fracof(inc);
    const __m256i carrylo = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl & 0xFFFF)));
    const __m256i carryhi = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl >> 16)));
    const __m256i carryparts = _mm256_srli_epi32(_mm256_add_epi32(carryhi, _mm256_srli_epi32(carrylo, 16)), 16);
    const __m256i wholeparts = _mm256_add_epi32(
        _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(inc >> POS_FRACBITS))), carryparts);
    const __m256i ctrlbase = _mm256_add_epi32(_mm256_mullo_epi32(wholeparts, _mm256_set1_epi32(CTRLMUL)),
                                              _mm256_set1_epi32(CTRLADD));
    const __m256i fracparts = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl)));
    // The fractions offset by 2^31: as signed values they compare as the
    // fractions do unsigned, and their arithmetic shift by 22 is the weight
    // less 512.
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);
    const __m256i stepfrac = _mm256_xor_si256(fracparts, sign);
    __m256i frac = _mm256_xor_si256(
        _mm256_add_epi32(fracparts, _mm256_setr_m128i(_mm_set1_epi32(static_cast<int32_t>(fracof(q))),
                                                       _mm_set1_epi32(static_cast<int32_t>(fracof(q + inc4))))),
        sign);
    const __m256i ctrlcarry = _mm256_set1_epi32(CTRLMUL);
    const __m256i gain = _mm256_setr_epi32(lg, rg, lg, rg, lg, rg, lg, rg);
    __m256i gainl = HALFGAIN ? _mm256_set1_epi16(static_cast<int16_t>(lg >> P::GAINSHIFT)) : _mm256_set1_epi32(lg);
    __m256i gainr = HALFGAIN ? _mm256_set1_epi16(static_cast<int16_t>(rg >> P::GAINSHIFT)) : _mm256_set1_epi32(rg);
    const __m256i spreadlo = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i spreadhi = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    const __m256i fracstep = _mm256_set1_epi32(static_cast<int32_t>(fracof(inc8)));
    // (1024 - f, f) = (512 - g, 512 + g) for g = f - 512: g * 65535 + 512 * 65537.
    const __m256i weightbase = _mm256_set1_epi32(512 * 65537);

    // Of the next `want` blocks from position x, how many in a row have their
    // windows within 0..top and no wrap inside (a division only when the end
    // lies among them).
    auto clear = [&](int64_t x, uint32_t want) -> uint32_t {
        int64_t room;
        if (BACK) {
            // The upper half's window starts at or above 0; the first pair lies below top.
            room = x + inc4 - int64_t{OFF} * (int64_t{1} << POS_FRACBITS);
            if (room < 0 || x >= int64_t{top} * (int64_t{1} << POS_FRACBITS)) return 0;
            room++;  // block j is clear while j * -inc8 < room
        } else {
            // The upper half's window ends at or below top.
            room = (int64_t{top} - (SPAN - 1) + 1) * (int64_t{1} << POS_FRACBITS) - inc4 - x;
            int64_t tillwrap = wrapat - 7 * inc - x;  // the block's last frame before the wrap
            if (WRAP && tillwrap < room) room = tillwrap;
            if (room <= 0) return 0;
        }
        uint64_t r = static_cast<uint64_t>(room), step = static_cast<uint64_t>(BACK ? -inc8 : inc8);
        if (want - 1 < (1u << 25) && uint64_t{want - 1} * step < r) return want;  // fits: step < 2^38
        return static_cast<uint32_t>((r + step - 1) / step);
    };

    // A block's frames from its pairs (in lane order) added to d; the
    // fractions move on to the next block.
    auto mixblock = [&](__m256i pairs, int32_t *at, int32_t *sat) {
        __m256i g = _mm256_srai_epi32(frac, WEIGHT_SHIFT);
        __m256i w = _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(g, 16), g), weightbase);
        frac = _mm256_add_epi32(frac, fracstep);
        __m256i lo, hi;
        if (HALFGAIN) {
            // v within 16 bits, sign-extended to 32 (8-bit values floored, then
            // times 256). The high half of the 16-bit product with the gain in
            // both halves of a lane is (v * gain) >> 16 floored, and the sign
            // bits times a gain below 2^15 extend it to 32 bits.
            __m256i x = _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), WEIGHT_BITS);
            __m256i v = IS16 ? x : _mm256_and_si256(x, _mm256_set1_epi32(~0xFF));
            __m256i *s0 = reinterpret_cast<__m256i *>(sat), *s1 = reinterpret_cast<__m256i *>(sat + MIX_PLANE);
            _mm256_storeu_si256(s0, _mm256_add_epi32(_mm256_loadu_si256(s0), _mm256_mulhi_epi16(v, gainl)));
            _mm256_storeu_si256(s1, _mm256_add_epi32(_mm256_loadu_si256(s1), _mm256_mulhi_epi16(v, gainr)));
            return;
        }
        // 8-bit values arrive times 256: the shift by 8 more floors the same.
        __m256i v = _mm256_srai_epi32(_mm256_madd_epi16(pairs, w), WEIGHT_BITS + (IS16 ? 0 : 8));
        // (v * gain) >> 16, floored: the product fits 32 bits for the gains that fit().
        if (PLANAR) {
            __m256i *s0 = reinterpret_cast<__m256i *>(sat), *s1 = reinterpret_cast<__m256i *>(sat + MIX_PLANE);
            _mm256_storeu_si256(s0, _mm256_add_epi32(_mm256_loadu_si256(s0),
                                                     _mm256_srai_epi32(_mm256_mullo_epi32(v, gainl), 16)));
            _mm256_storeu_si256(s1, _mm256_add_epi32(_mm256_loadu_si256(s1),
                                                     _mm256_srai_epi32(_mm256_mullo_epi32(v, gainr), 16)));
            return;
        } else if (SPLIT) {
            __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(v, gainl), 16);
            __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(v, gainr), 16);
            lo = _mm256_unpacklo_epi32(l, r);  // frames 0, 1 | 2, 3
            hi = _mm256_unpackhi_epi32(l, r);  // frames 4, 5 | 6, 7
        } else {
            lo = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(v, spreadlo), gain), 16);
            hi = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_permutevar8x32_epi32(v, spreadhi), gain), 16);
        }
        __m256i *d0 = reinterpret_cast<__m256i *>(at), *d1 = reinterpret_cast<__m256i *>(at + 8);
        _mm256_storeu_si256(d0, _mm256_add_epi32(_mm256_loadu_si256(d0), lo));
        _mm256_storeu_si256(d1, _mm256_add_epi32(_mm256_loadu_si256(d1), hi));
    };
    // A clear block at q from its windows.
    auto windowblock = [&](int32_t *at, int32_t *sat) {
        const uint8_t *w0 = pt + SIZE * ptrdiff_t{pointindex(q) - OFF};
        __m256i window;
        if (ONE) {
            window = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w0)));
        } else {
            const uint8_t *w4 = pt + SIZE * ptrdiff_t{pointindex(q + inc4) - OFF};
            window = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w0))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(w4)), 1);
        }
        // The carry out of a frame's fraction: below the steps' fraction.
        __m256i carry = _mm256_cmpgt_epi32(stepfrac, frac);
        __m256i ctrl = IS16 ? _mm256_add_epi32(ctrlbase, _mm256_and_si256(carry, ctrlcarry))
                            : _mm256_sub_epi8(ctrlbase, carry);
        mixblock(_mm256_shuffle_epi8(window, ctrl), at, sat);
    };
    // Per 32-bit word [x, x, a, b] of 8-bit data: a and b into the high bytes of two 16-bit lanes.
    const __m256i spread = _mm256_setr_epi8(-128, 2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11,
                                            -128, 14, -128, 15, -128, 2, -128, 3, -128, 6, -128, 7,
                                            -128, 10, -128, 11, -128, 14, -128, 15);

    while (m >= BLOCK) {
        uint32_t nb = clear(q, m / BLOCK);
        if (nb == 0) {
            // Near the sample's or the loop's end: the pairs gathered, each lane
            // wrapped on its own. A backward block that starts on the top point
            // (after a turn onto it) is mixed frame by frame, since the point
            // after it may lie past the guard point.
            if (BACK && pointindex(q) >= top) {
                runref<P>(pt, &q, inc, BLOCK, d, lg, rg, wrapat, wraplen);
                frac = _mm256_add_epi32(frac, fracstep);
            } else {
                auto at = [&](int k) {
                    int64_t x = q + FRAME[k] * inc;
                    if (WRAP && x >= wrapat) x -= wraplen;
                    return pointindex(x);
                };
                __m256i idx = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
                __m256i pairs;
                if (IS16) {
                    pairs = _mm256_i32gather_epi32(reinterpret_cast<const int *>(pt), idx, 2);
                } else {
                    // The word ending with the pair: the two bytes before an 8-bit
                    // sample lie inside the image (behind the header and tables).
                    pairs = _mm256_shuffle_epi8(_mm256_i32gather_epi32(reinterpret_cast<const int *>(pt - 2), idx, 1),
                                                spread);
                }
                mixblock(pairs, d, sd);
                q += inc8;
                if (WRAP) q -= q >= wrapat ? wraplen : 0;
            }
            m -= BLOCK;
            d += 2 * BLOCK;
            if (PLANAR) sd += BLOCK;
            continue;
        }
        m -= nb * BLOCK;
        for (int32_t *end = d + 2 * BLOCK * nb; d != end; d += 2 * BLOCK, sd += PLANAR ? BLOCK : 0) {
            windowblock(d, sd);
            q += inc8;
        }
        if (WRAP) q -= q >= wrapat ? wraplen : 0;  // only the last block can end at or past it
    }
    if (PLANAR && m != 0 && clear(q, 1) != 0) {
        // The last frames as a whole block whose lanes past them add 0 (the
        // planes have room for it): no frame-by-frame tail per run. The block
        // is clear, so no frame of it wraps.
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(m)),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        gainl = _mm256_and_si256(gainl, keep);
        gainr = _mm256_and_si256(gainr, keep);
        windowblock(d, sd);
        *p = q + m * inc;
        return;
    }
    runref<P>(pt, &q, inc, m, d, lg, rg, wrapat, wraplen);  // the last frames, fewer than a block
    *p = q;
}

// Whether a step is low enough for the windows: the frames of a half, the
// last `steps` steps after the first, with the point after the last, fit one
// window.
template <bool IS16>
bool windowed(int64_t inc, int steps) {
    constexpr int64_t SPAN = IS16 ? 8 : 16;
    int64_t whole = (steps * inc) >> POS_FRACBITS;
    return inc < 0 ? whole >= -(SPAN - 2) : whole <= SPAN - 3;
}

// The dispatchers are inlined into mixrunavx2: one call per run, not three.
template <typename P, bool IS16, bool SPLIT, bool ONE, bool PLANAR, bool HALFGAIN>
__attribute__((always_inline)) inline void runwindows(const uint8_t *pt, int64_t *p, int64_t inc,
                                                      uint32_t m, int32_t *d, int32_t lg, int32_t rg,
                                                      int64_t wrapat, int64_t wraplen, int32_t top,
                                                      int32_t *sd) {
    if (inc < 0)
        runwindow<P, IS16, true, false, SPLIT, ONE, PLANAR, HALFGAIN>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    else if (wrapat == NOWRAP)
        runwindow<P, IS16, false, false, SPLIT, ONE, PLANAR, HALFGAIN>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    else
        runwindow<P, IS16, false, true, SPLIT, ONE, PLANAR, HALFGAIN>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
}

template <typename P, bool IS16, bool PLANAR>
__attribute__((always_inline)) inline void runwide(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                   int32_t *d, int32_t lg, int32_t rg, int64_t wrapat,
                                                   int64_t wraplen, int32_t top, int32_t *sd) {
    int32_t gl = lg >> P::GAINSHIFT, gr = rg >> P::GAINSHIFT;
    bool exact = ((lg | rg) & ((1 << P::GAINSHIFT) - 1)) == 0;
    bool onewrap = avx2::BLOCK * inc <= wraplen;  // at most one wrap per lane and block
    // Loops of fewer than 16 blocks' steps wrap too often for the windows (a
    // block with the wrap inside is gathered).
    bool windows = m >= 2 * avx2::BLOCK && inc != 0 && exact && fits(gl) && fits(gr) &&
                   (wrapat == NOWRAP || 16 * avx2::BLOCK * inc <= wraplen);
    bool half = PLANAR && gl < 0x8000 && gr < 0x8000;
    // In planes the frames stay in order: two windows of four frames each.
    if (windows && windowed<IS16>(inc, 7)) {
        if (half)
            runwindows<P, IS16, true, true, PLANAR, PLANAR>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
        else
            runwindows<P, IS16, true, true, PLANAR, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    } else if (!PLANAR && windows && windowed<IS16>(inc, 5)) {
        runwindows<P, IS16, true, false, PLANAR, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    } else if (windows && windowed<IS16>(inc, 3)) {
        if (half)
            runwindows<P, IS16, false, false, PLANAR, PLANAR>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
        else
            runwindows<P, IS16, false, false, PLANAR, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    } else if (wrapat == NOWRAP) {
        if (half)
            rungather<P, IS16, false, PLANAR>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, sd);
        else
            rungather<P, IS16, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen);
    } else if (onewrap) {
        if (half)
            rungather<P, IS16, true, PLANAR>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, sd);
        else
            rungather<P, IS16, true>(pt, p, inc, m, d, lg, rg, wrapat, wraplen);
    } else {  // loops shorter than a block's steps: the positions one after another
        runvec<avx2, P>(pt, p, inc, m, d, lg, rg, wrapat, wraplen);
    }
}

}  // namespace

void mixrunavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top) {
    if (is16)
        runwide<pairs16, true, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, nullptr);
    else
        runwide<pairs8, false, false>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, nullptr);
}

void mixrunavx2side(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                    int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    if (is16)
        runwide<pairs16, true, true>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
    else
        runwide<pairs8, false, true>(pt, p, inc, m, d, lg, rg, wrapat, wraplen, top, sd);
}

void mixclearavx2(int32_t *d, uint32_t n) {
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8) _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + k), _mm256_setzero_si256());
    for (; k < n; k++) d[k] = 0;
}

void mixfoldavx2(int32_t *d, const int32_t *sd, uint32_t n) {
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8, d += 16) {
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sd + k));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sd + MIX_PLANE + k));
        __m256i a = _mm256_unpacklo_epi32(l, r), b = _mm256_unpackhi_epi32(l, r);  // frames 0, 1, 4, 5 | 2, 3, 6, 7
        __m256i *d0 = reinterpret_cast<__m256i *>(d), *d1 = reinterpret_cast<__m256i *>(d + 8);
        _mm256_storeu_si256(d0, _mm256_add_epi32(_mm256_loadu_si256(d0), _mm256_permute2x128_si256(a, b, 0x20)));
        _mm256_storeu_si256(d1, _mm256_add_epi32(_mm256_loadu_si256(d1), _mm256_permute2x128_si256(a, b, 0x31)));
    }
    for (; k < n; k++, d += 2) {
        d[0] += sd[k];
        d[1] += sd[MIX_PLANE + k];
    }
}

#endif
