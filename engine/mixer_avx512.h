// The AVX-512 window loops (mixer_avx512.cpp): shared by the file built for
// AVX-512 F and BW and the one built with VBMI besides (mixer_avx512vbmi.cpp),
// each of which compiles its own copy for its instruction set. Its includer
// sets the target first.
#ifndef TRS_ENGINE_MIXER_AVX512_H
#define TRS_ENGINE_MIXER_AVX512_H

#include <immintrin.h>

#include <type_traits>

#include "mixer_vec.h"

namespace {

constexpr uint32_t BLOCK = 16;                         // frames per block, one per 32-bit lane
constexpr int64_t POINT = int64_t{1} << POS_FRACBITS;  // one point in 32.32
constexpr int32_t WINDOW = 64;                         // bytes

// The point pairs of a block from its window: in each 32-bit lane the
// points at the lane's offset r and r + 1, in 16-bit halves; 8-bit points in
// the high bytes of the halves (the values times 256, as the AVX2 windows).
struct words {
    typedef pairs16 P;
    static constexpr int32_t CTRLMUL = 0x00010001;  // r into both halves,
    static constexpr int32_t CTRLADD = 0x00010000;  // r + 1 into the high one
    static __m512i pick(__m512i window, __m512i ctrl) { return _mm512_permutexvar_epi16(ctrl, window); }
    // The window's first n points (at least 1), the others 0 and not read.
    static __m512i upto(const uint8_t *at, int32_t n) {
        return _mm512_maskz_loadu_epi16(n >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((1u << n) - 1), at);
    }
};

// As the AVX2 gains (halfgains, fullgains): (v * gain) >> 16 floored, from
// the pairs' sums a * (1024 - f) + b * f.
template <typename P, bool HALF>
struct gains {
    __m512i l, r;
    gains(int32_t lg, int32_t rg)
        : l(HALF ? _mm512_set1_epi16(static_cast<int16_t>(lg >> P::GAINSHIFT)) : _mm512_set1_epi32(lg)),
          r(HALF ? _mm512_set1_epi16(static_cast<int16_t>(rg >> P::GAINSHIFT)) : _mm512_set1_epi32(rg)) {}
    // A whole block, or (MASKED) the frames of the lanes in `lanes` alone.
    template <bool MASKED>
    static void planeadd(int32_t *at, __m512i v, __mmask16 lanes) {
        if constexpr (MASKED)
            _mm512_mask_storeu_epi32(at, lanes, _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, at), v));
        else
            _mm512_storeu_si512(at, _mm512_add_epi32(_mm512_loadu_si512(at), v));
    }
    template <bool MASKED = false>
    void add(__m512i sums, int32_t *sat, __mmask16 lanes = 0xFFFF) const {
        if constexpr (HALF) {
            // v within 16 bits, sign-extended; the high half of its 16-bit
            // product with a gain below 2^15 in both halves is the floored
            // product, sign bits included.
            __m512i x = _mm512_srai_epi32(sums, WEIGHT_BITS);
            __m512i v = P::BYTES == 2 ? x : _mm512_and_si512(x, _mm512_set1_epi32(~0xFF));
            planeadd<MASKED>(sat, _mm512_mulhi_epi16(v, l), lanes);
            planeadd<MASKED>(sat + MIX_PLANE, _mm512_mulhi_epi16(v, r), lanes);
        } else {
            __m512i v = _mm512_srai_epi32(sums, WEIGHT_BITS + P::GAINSHIFT);
            planeadd<MASKED>(sat, _mm512_srai_epi32(_mm512_mullo_epi32(v, l), 16), lanes);
            planeadd<MASKED>(sat + MIX_PLANE, _mm512_srai_epi32(_mm512_mullo_epi32(v, r), 16), lanes);
        }
    }
};

// Along a ramp: the AVX2 loops' rampgains in sixteen lanes (each frame's
// gains from its place on the line, n0 at sd0, modulo 2^16 in 16-bit lanes,
// left and right of each frame in turn; the end gains past the line's end).
template <typename P>
struct rampgains {
    const int32_t *sd0;
    int32_t n0, end;
    __m512i from, whole, part, to, len, tol, tor;
    bool tohalf;
    static __m512i side(__m512i g, int k) {
        const __m512i left =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
        return _mm512_shuffle_epi8(g, k == 0 ? left : _mm512_add_epi8(left, _mm512_set1_epi8(2)));
    }
    rampgains(const rampline &r, uint32_t n, const int32_t *sd)
        : sd0(sd),
          n0(static_cast<int32_t>(n)),
          end(static_cast<int32_t>(lineend(r))),
          from(_mm512_set1_epi32(sidesof(r.from))),
          whole(_mm512_set1_epi32(sidesof(r.whole))),
          part(_mm512_set1_epi32(sidesof(r.part))),
          to(_mm512_set1_epi32(sidesof(r.to))),
          len(_mm512_set1_epi32(sidesof(r.len))),
          tol(side(to, 0)),
          tor(side(to, 1)),
          tohalf(r.to[0] < 0x8000 && r.to[1] < 0x8000) {}
    static __m512i product(__m512i v, __m512i g) {
        return _mm512_add_epi16(_mm512_mulhi_epi16(v, g), _mm512_and_si512(v, _mm512_srai_epi16(g, 15)));
    }
    template <bool MASKED = false>
    void add(__m512i sums, int32_t *sat, __mmask16 lanes = 0xFFFF) const {
        typedef gains<P, true> plane;
        const int32_t at = n0 + static_cast<int32_t>(sat - sd0);
        __m512i x = _mm512_srai_epi32(sums, WEIGHT_BITS);
        __m512i v = P::BYTES == 2 ? x : _mm512_and_si512(x, _mm512_set1_epi32(~0xFF));
        if (at >= end) {
            if (tohalf) {
                plane::template planeadd<MASKED>(sat, _mm512_mulhi_epi16(v, tol), lanes);
                plane::template planeadd<MASKED>(sat + MIX_PLANE, _mm512_mulhi_epi16(v, tor), lanes);
            } else {
                plane::template planeadd<MASKED>(sat, product(v, tol), lanes);
                plane::template planeadd<MASKED>(sat + MIX_PLANE, product(v, tor), lanes);
            }
            return;
        }
        const __m512i places =
            _mm512_add_epi16(_mm512_set1_epi16(static_cast<int16_t>(at)),
                             _mm512_set_epi16(15, 15, 14, 14, 13, 13, 12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7,
                                              7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0));
        __m512i g = _mm512_add_epi16(_mm512_add_epi16(from, _mm512_mullo_epi16(whole, places)),
                                     _mm512_mulhi_epu16(part, places));
        g = _mm512_mask_blend_epi16(_mm512_cmpgt_epi16_mask(len, places), to, g);
        plane::template planeadd<MASKED>(sat, product(v, side(g, 0)), lanes);
        plane::template planeadd<MASKED>(sat + MIX_PLANE, product(v, side(g, 1)), lanes);
    }
};

// Points in the window, and the highest step whose sixteen frames' pairs fit it.
template <typename P>
constexpr int32_t SPAN = WINDOW / P::BYTES;
template <typename P>
inline bool windowed(int64_t inc) {
    int64_t whole = (int64_t{BLOCK - 1} * inc) >> POS_FRACBITS;
    return inc < 0 ? whole >= -(SPAN<P> - 2) : whole <= SPAN<P> - 3;
}

// Where the blocks from q can take their pairs from a window: `all` of the
// next `want` (forward: every frame of the block before the wrap; backward:
// the window starting at or above point 0), of which `full` from `fullfrom`
// on have the whole window inside points 0..top; the others load only the
// points up to top (a forward run's pairs lie within it, the last ones near
// the sample's end; backward, a block starting on the top point after a turn
// reads no point past it).
struct blockcount {
    uint32_t all = 0, fullfrom = 0, fullto = 0;
};
inline uint32_t blocksbelow(int64_t q, int64_t limit, uint64_t step, uint32_t want) {
    if (limit <= q) return 0;
    uint64_t n = (static_cast<uint64_t>(limit - q) + step - 1) / step;  // block j while j * step < limit - q
    return n < want ? static_cast<uint32_t>(n) : want;
}
template <typename P>
inline blockcount countblocks(int64_t q, int64_t inc, uint32_t want, int32_t top, int64_t wrapat) {
    blockcount c;
    if (inc > 0) {
        const uint64_t step = static_cast<uint64_t>(inc) * BLOCK;
        int64_t wraplimit = wrapat != NOWRAP ? wrapat - int64_t{BLOCK - 1} * inc : INT64_MAX;
        int64_t fulllimit = (int64_t{top} - SPAN<P> + 2) * POINT;
        c.all = blocksbelow(q, wraplimit, step, want);
        c.fullto = blocksbelow(q, fulllimit < wraplimit ? fulllimit : wraplimit, step, c.all);
    } else {
        // Block j's window starts at or above 0 while q - j * step >= (SPAN - 2) points.
        const uint64_t step = static_cast<uint64_t>(-inc) * BLOCK;
        c.all = blocksbelow(-q, -(int64_t{SPAN<P> - 2} * POINT - 1), step, want);
        c.fullfrom = c.all != 0 && pointindex(q) >= top ? 1 : 0;
        c.fullto = c.all;
    }
    return c;
}

// The blocks of a run from *p, *m frames whose windows countblocks finds,
// and the run's last frames (fewer than a block) as the lanes of one more
// such block: leaves the rest to the caller.
template <typename PICK, typename G>
__attribute__((always_inline)) inline void windowrun(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t *m,
                                                     const G &g, int32_t top, int64_t wrapat, int64_t wraplen,
                                                     int32_t *&sd) {
    typedef typename PICK::P P;
    int64_t q = *p;
    const uint32_t whole = *m / BLOCK, rest = *m % BLOCK;
    const blockcount c = countblocks<P>(q, inc, whole + (rest != 0), top, wrapat);
    if (c.all == 0) return;
    const bool last = c.all > whole;  // the last frames too
    const uint32_t nb = c.all - last;
    const int32_t off = inc < 0 ? SPAN<P> - 2 : 0;  // the window's first point before the block's
    // Per lane k, k * inc = k * H * 2^32 + k * L: the whole part k * H plus
    // the carry of k * L (exact from its 16-bit halves) gives the lane's point
    // offset, the carry out of the block start's fraction added per block;
    // fractions are offset by 2^31, so that signed compares order them.
    const __m512i kth = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const uint32_t incl = fracof(inc);
    const __m512i carrylo = _mm512_mullo_epi32(kth, _mm512_set1_epi32(static_cast<int32_t>(incl & 0xFFFF)));
    const __m512i carryhi = _mm512_mullo_epi32(kth, _mm512_set1_epi32(static_cast<int32_t>(incl >> 16)));
    const __m512i carryparts =
        _mm512_srli_epi32(_mm512_add_epi32(carryhi, _mm512_srli_epi32(carrylo, 16)), 16);
    const __m512i wholeparts = _mm512_add_epi32(
        _mm512_mullo_epi32(kth, _mm512_set1_epi32(static_cast<int32_t>(inc >> POS_FRACBITS))), carryparts);
    const __m512i ctrlbase =
        _mm512_add_epi32(_mm512_mullo_epi32(_mm512_add_epi32(wholeparts, _mm512_set1_epi32(off)),
                                            _mm512_set1_epi32(PICK::CTRLMUL)),
                         _mm512_set1_epi32(PICK::CTRLADD));
    const __m512i fracparts = _mm512_mullo_epi32(kth, _mm512_set1_epi32(static_cast<int32_t>(incl)));
    const __m512i offset = _mm512_set1_epi32(INT32_MIN);
    const __m512i stepfrac = _mm512_xor_si512(fracparts, offset);
    __m512i frac = _mm512_xor_si512(
        _mm512_add_epi32(fracparts, _mm512_set1_epi32(static_cast<int32_t>(fracof(q)))), offset);
    const __m512i fracstep = _mm512_set1_epi32(static_cast<int32_t>(fracof(BLOCK * inc)));
    const __m512i half = _mm512_set1_epi32(512 * 65537);
    const int64_t incb = BLOCK * inc;
    // The pair sums of the block at q, from its whole window or (FULL false)
    // from the window's points up to top.
    auto sums = [&](auto full) {
        // A lane's carry: its fraction below its steps' fraction. Subtracting
        // the all-ones lanes adds 1 to each control.
        __mmask16 carry = _mm512_cmpgt_epi32_mask(stepfrac, frac);
        __m512i ctrl = _mm512_mask_sub_epi32(ctrlbase, carry, ctrlbase,
                                             _mm512_set1_epi32(-static_cast<int32_t>(PICK::CTRLMUL)));
        const int32_t base = pointindex(q) - off;
        const uint8_t *at = pt + P::BYTES * ptrdiff_t{base};
        __m512i window;
        if constexpr (decltype(full)::value)
            window = _mm512_loadu_si512(at);
        else
            window = PICK::upto(at, top - base + 1);
        __m512i pairs = PICK::pick(window, ctrl);
        // Weights (1024 - f, f) = (512 - h, 512 + h) for h = f - 512.
        __m512i h = _mm512_srai_epi32(frac, WEIGHT_SHIFT);
        __m512i w = _mm512_add_epi32(_mm512_sub_epi32(_mm512_slli_epi32(h, 16), h), half);
        return _mm512_madd_epi16(pairs, w);
    };
    const std::true_type whole_window;
    const std::false_type points_to_top;
    for (uint32_t j = 0; j < nb;) {
        if (j >= c.fullfrom && j < c.fullto) {
            const uint32_t end = c.fullto < nb ? c.fullto : nb;
            for (; j < end; j++, sd += BLOCK, q += incb) {
                g.add(sums(whole_window), sd);
                frac = _mm512_add_epi32(frac, fracstep);
            }
        } else {
            g.add(sums(points_to_top), sd);
            frac = _mm512_add_epi32(frac, fracstep);
            j++, sd += BLOCK, q += incb;
        }
    }
    *m -= nb * BLOCK;
    if (last) {
        // Every frame of the block lies before the wrap: so do these.
        g.template add<true>(sums(points_to_top), sd, static_cast<__mmask16>((1u << rest) - 1));
        sd += rest;
        q += rest * inc;
        *m -= rest;
    }
    // Only the last whole block's successor can lie at or past the wrap.
    if (q >= wrapat) q -= wraplen;
    *p = q;
}

// The rest goes through the AVX2 loops: rest(p, k, sd).
template <typename PICK, typename G, typename REST>
__attribute__((always_inline)) inline void runas(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                 const G &g, REST rest, int64_t wrapat, int64_t wraplen,
                                                 int32_t top, int32_t *sd) {
    for (;;) {
        windowrun<PICK>(pt, p, inc, &m, g, top, wrapat, wraplen, sd);
        if (m == 0) return;
        // The frames up to the loop's wrap through the AVX2 loops (then on
        // from the loop's start), or the run's last ones (near the sample's
        // start, backward).
        uint32_t k = m;
        if (inc > 0 && wrapat != NOWRAP) {
            uint64_t ahead = (static_cast<uint64_t>(wrapat - *p) + static_cast<uint64_t>(inc) - 1) /
                             static_cast<uint64_t>(inc);
            if (ahead < k) k = static_cast<uint32_t>(ahead);
        }
        rest(p, k, sd);
        sd += k;
        m -= k;
        if (m == 0) return;
    }
}

template <typename PICK>
__attribute__((always_inline)) inline void runavx512(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                     int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen,
                                                     int32_t top, int32_t *sd) {
    typedef typename PICK::P P;
    const int32_t gl = lg >> P::GAINSHIFT, gr = rg >> P::GAINSHIFT;
    const bool exact = ((lg | rg) & ((1 << P::GAINSHIFT) - 1)) == 0;
    // Loops too short for a few blocks between wraps keep to the AVX2 loops' own short-loop forms.
    const bool shortloop = wrapat != NOWRAP && wraplen < 4 * int64_t{BLOCK} * inc + SPAN<P> * POINT;
    auto rest = [=](int64_t *q, uint32_t k, int32_t *at) {
        mixrunavx2(pt, P::BYTES == 2, q, inc, k, lg, rg, wrapat, wraplen, top, at);
    };
    if (m < BLOCK / 2 || inc == 0 || !exact || !fits(gl) || !fits(gr) || !windowed<P>(inc) || shortloop)
        mixrunavx2(pt, P::BYTES == 2, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
    else if (gl < 0x8000 && gr < 0x8000)
        runas<PICK>(pt, p, inc, m, gains<P, true>(lg, rg), rest, wrapat, wraplen, top, sd);
    else
        runas<PICK>(pt, p, inc, m, gains<P, false>(lg, rg), rest, wrapat, wraplen, top, sd);
}

// Along a ramp, the same stretches; the rest through the AVX2 ramp loops.
template <typename PICK>
__attribute__((always_inline)) inline void rampavx512(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                      const rampline &r, uint32_t n, int64_t wrapat,
                                                      int64_t wraplen, int32_t top, int32_t *sd) {
    typedef typename PICK::P P;
    const bool shortloop = wrapat != NOWRAP && wraplen < 4 * int64_t{BLOCK} * inc + SPAN<P> * POINT;
    int32_t *const sd0 = sd;
    auto rest = [=, &r](int64_t *q, uint32_t k, int32_t *at) {
        mixrampavx2(pt, P::BYTES == 2, q, inc, k, r, n + static_cast<uint32_t>(at - sd0), wrapat, wraplen,
                    top, at);
    };
    if (m < BLOCK / 2 || inc == 0 || !windowed<P>(inc) || shortloop)
        mixrampavx2(pt, P::BYTES == 2, p, inc, m, r, n, wrapat, wraplen, top, sd);
    else
        runas<PICK>(pt, p, inc, m, rampgains<P>(r, n, sd), rest, wrapat, wraplen, top, sd);
}
}  // namespace

#endif
