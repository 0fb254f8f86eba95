// The mixer's vector run loops in AVX2 lanes, eight frames at a time, adding
// into left and right planes. Every function here is built for AVX2 by the
// target pragma below, whatever the build's own flags, and mixchunk calls them
// only when the processor has it (mixer.h says on which systems).
#include "mixer.h"

#if defined(TRS_MIXER_AVX2)
#include <immintrin.h>

#include <type_traits>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "mixer_vec.h"

namespace {

constexpr uint32_t BLOCK = 8;                          // frames per block, one per 32-bit lane
constexpr int64_t POINT = int64_t{1} << POS_FRACBITS;  // one point in 32.32
// The reference's frames, added into the planes one by one.
template <typename P>
inline void planeref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *sd, int32_t lg,
                     int32_t rg, int64_t wrapat, int64_t wraplen) {
    runref<P, MIX_PLANE, 1>(pt, p, inc, m, sd, lg, rg, wrapat, wraplen);
}

// The same along a ramp's line, from place n.
template <typename P>
inline void planerampref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *sd,
                         const rampline &r, uint32_t n, int64_t wrapat, int64_t wraplen) {
    runrampref<P, MIX_PLANE, 1>(pt, p, inc, m, sd, r, n, wrapat, wraplen);
}

// A run's last frames are mixed as one whole block: the planes have room for it.
static_assert(MIX_BLOCKROOM >= BLOCK, "a plane holds one block past its pass");

// Points in one 16-byte window.
template <typename P>
constexpr int32_t SPAN = 16 / P::BYTES;

// Block arithmetic shared by the loops below. Position fractions live in
// lanes offset by 2^31: as signed values they compare as the fractions do
// unsigned, and their arithmetic shift by 22 is the weight less 512.
inline __m256i offsetfracs(__m256i f) { return _mm256_xor_si256(f, _mm256_set1_epi32(INT32_MIN)); }

// The sums a * (1024 - f) + b * f of a block's point pairs: with (1024 - f, f)
// = (512 - g, 512 + g) for g = f - 512, the weights are g * 65535 + 512 * 65537.
// 8-bit pairs lie in the high bytes of their 16-bit lanes, so their sums are
// 256 times as large.
inline __m256i pairsums(__m256i pairs, __m256i frac) {
    __m256i g = _mm256_srai_epi32(frac, WEIGHT_SHIFT);
    __m256i w =
        _mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(g, 16), g), _mm256_set1_epi32(512 * 65537));
    return _mm256_madd_epi16(pairs, w);
}

inline void planeadd(int32_t *at, __m256i v) {
    __m256i *s = reinterpret_cast<__m256i *>(at);
    _mm256_storeu_si256(s, _mm256_add_epi32(_mm256_loadu_si256(s), v));
}

// The pairs at the lanes' points, gathered: the 16-bit pair at a point is one
// 32-bit word; for 8-bit data the word ending with the pair, so two bytes
// before it (every 8-bit sample lies behind the module header and tables,
// inside the image), its two bytes moved into the high bytes of two 16-bit lanes.
template <typename P>
inline __m256i gatherpairs(const uint8_t *pt, __m256i idx) {
    if constexpr (P::BYTES == 2) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int *>(pt), idx, 2);
    } else {
        // Per 32-bit word [x, x, a, b]: a and b into the high bytes of two 16-bit lanes.
        const __m256i spread =
            _mm256_setr_epi8(-128, 2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11, -128, 14, -128, 15, -128,
                             2, -128, 3, -128, 6, -128, 7, -128, 10, -128, 11, -128, 14, -128, 15);
        return _mm256_shuffle_epi8(_mm256_i32gather_epi32(reinterpret_cast<const int *>(pt - 2), idx, 1),
                                   spread);
    }
}

// How a block's frames reach the planes, left at sat, right at sat +
// MIX_PLANE, from its pair sums: (v * gain) >> 16, floored, for v = a +
// floor((b - a) * f / 1024), as the reference. The lanes past a run's last
// frame can be left out (addsome).
//
// Both gains below 2^15 (for 8-bit data, once the factor 256 is taken out),
// the common case: v within 16 bits (8-bit values floored, then times 256),
// sign-extended to 32; the high half of its 16-bit product with the gain in
// both halves of a lane is the floored product, and the sign bits times a gain
// below 2^15 extend it to 32 bits.
//
// Each form also mixes the frames a loop takes one by one (ref), through the
// reference with the same gains.

// What both forms share: the gains in lanes (l, r) and as given (lg, rg),
// a block of some lanes only, and the loop's frames through the reference.
template <typename P, typename G>
struct lanegains {
    __m256i l, r;
    int32_t lg, rg;
    lanegains(__m256i left, __m256i right, int32_t lgain, int32_t rgain)
        : l(left), r(right), lg(lgain), rg(rgain) {}
    // Only the lanes set in `lanes` add anything.
    void addsome(__m256i sums, int32_t *sat, __m256i lanes) const {
        G kept = static_cast<const G &>(*this);
        kept.l = _mm256_and_si256(l, lanes);
        kept.r = _mm256_and_si256(r, lanes);
        kept.add(sums, sat);
    }
    void ref(const uint8_t *pt, int64_t *q, int64_t inc, uint32_t m, int32_t *sat, int64_t wrapat,
             int64_t wraplen) const {
        planeref<P>(pt, q, inc, m, sat, lg, rg, wrapat, wraplen);
    }
};

template <typename P>
struct halfgains : lanegains<P, halfgains<P>> {
    using lanegains<P, halfgains<P>>::l;
    using lanegains<P, halfgains<P>>::r;
    halfgains(int32_t lgain, int32_t rgain)
        : lanegains<P, halfgains<P>>(_mm256_set1_epi16(static_cast<int16_t>(lgain >> P::GAINSHIFT)),
                                     _mm256_set1_epi16(static_cast<int16_t>(rgain >> P::GAINSHIFT)), lgain,
                                     rgain) {}
    void add(__m256i sums, int32_t *sat) const {
        __m256i x = _mm256_srai_epi32(sums, WEIGHT_BITS);
        __m256i v = P::BYTES == 2 ? x : _mm256_and_si256(x, _mm256_set1_epi32(~0xFF));
        planeadd(sat, _mm256_mulhi_epi16(v, l));
        planeadd(sat + MIX_PLANE, _mm256_mulhi_epi16(v, r));
    }
};

// Any gains that fit: v itself (8-bit values shifted down by 8 more, which
// floors the same) times the whole gain, a product that fits 32 bits.
template <typename P>
struct fullgains : lanegains<P, fullgains<P>> {
    using lanegains<P, fullgains<P>>::l;
    using lanegains<P, fullgains<P>>::r;
    fullgains(int32_t lgain, int32_t rgain)
        : lanegains<P, fullgains<P>>(_mm256_set1_epi32(lgain), _mm256_set1_epi32(rgain), lgain, rgain) {}
    void add(__m256i sums, int32_t *sat) const {
        __m256i v = _mm256_srai_epi32(sums, WEIGHT_BITS + P::GAINSHIFT);
        planeadd(sat, _mm256_srai_epi32(_mm256_mullo_epi32(v, l), 16));
        planeadd(sat + MIX_PLANE, _mm256_srai_epi32(_mm256_mullo_epi32(v, r), 16));
    }
};

// Along a ramp: each frame's gains from its place on the line, n0 at sd0
// and one more per plane frame. They are worked out modulo 2^16 in 16-bit
// lanes, left and right of frames 0..7 in turn, and each side's then put into
// both halves of its frame's 32-bit lane. With v as halfgains forms it, (v *
// g) >> 16 is the high half of the signed 16-bit product, plus v where g
// reads as g - 2^16; in the high half of the lane both terms give v's sign,
// which extends the product. Blocks past the line's end take its end gains,
// worked out once.
template <typename P>
struct rampgains {
    const rampline *line;
    const int32_t *sd0;
    int32_t n0, end;
    __m256i from, whole, part, to, len;
    __m256i tol, tor;  // the end gains, each side in both halves of every lane
    bool tohalf;       // both below 2^15: the product's high half alone
    static __m256i leftside(__m256i g) {
        return _mm256_shuffle_epi8(g, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0,
                                                       1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
    }
    static __m256i rightside(__m256i g) {
        return _mm256_shuffle_epi8(
            g, _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7, 6,
                                7, 10, 11, 10, 11, 14, 15, 14, 15));
    }
    rampgains(const rampline &r, uint32_t n, const int32_t *sd)
        : line(&r),
          sd0(sd),
          n0(static_cast<int32_t>(n)),
          end(static_cast<int32_t>(lineend(r))),
          from(_mm256_set1_epi32(sidesof(r.from))),
          whole(_mm256_set1_epi32(sidesof(r.whole))),
          part(_mm256_set1_epi32(sidesof(r.part))),
          to(_mm256_set1_epi32(sidesof(r.to))),
          len(_mm256_set1_epi32(sidesof(r.len))),
          tol(leftside(to)),
          tor(rightside(to)),
          tohalf(r.to[0] < 0x8000 && r.to[1] < 0x8000) {}
    static __m256i product(__m256i v, __m256i g) {
        return _mm256_add_epi16(_mm256_mulhi_epi16(v, g), _mm256_and_si256(v, _mm256_srai_epi16(g, 15)));
    }
    void add(__m256i sums, int32_t *sat) const { addsome(sums, sat, _mm256_set1_epi32(-1)); }
    // Only the lanes set in `lanes` add anything: their values are taken as 0.
    void addsome(__m256i sums, int32_t *sat, __m256i lanes) const {
        const int32_t at = n0 + static_cast<int32_t>(sat - sd0);
        __m256i x = _mm256_srai_epi32(sums, WEIGHT_BITS);
        __m256i v =
            _mm256_and_si256(P::BYTES == 2 ? x : _mm256_and_si256(x, _mm256_set1_epi32(~0xFF)), lanes);
        if (at >= end) {
            if (tohalf) {
                planeadd(sat, _mm256_mulhi_epi16(v, tol));
                planeadd(sat + MIX_PLANE, _mm256_mulhi_epi16(v, tor));
            } else {
                planeadd(sat, product(v, tol));
                planeadd(sat + MIX_PLANE, product(v, tor));
            }
            return;
        }
        const __m256i places =
            _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(at)),
                             _mm256_setr_epi16(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7));
        __m256i g = _mm256_add_epi16(_mm256_add_epi16(from, _mm256_mullo_epi16(whole, places)),
                                     _mm256_mulhi_epu16(part, places));
        g = _mm256_blendv_epi8(to, g, _mm256_cmpgt_epi16(len, places));
        planeadd(sat, product(v, leftside(g)));
        planeadd(sat + MIX_PLANE, product(v, rightside(g)));
    }
    void ref(const uint8_t *pt, int64_t *q, int64_t inc, uint32_t m, int32_t *sat, int64_t wrapat,
             int64_t wraplen) const {
        planerampref<P>(pt, q, inc, m, sat, *line, static_cast<uint32_t>(n0 + (sat - sd0)), wrapat, wraplen);
    }
};

// Where a position wraps: in a run without a loop inside (either way), or in
// one with a forward loop, when a block's steps span at most the loop (each
// lane then wraps at most once per block).
struct nowrap {
    static constexpr int64_t end = NOWRAP, len = 0;
    nowrap(int64_t, int64_t) {}
    static int64_t at(int64_t x) { return x; }
    static __m256i lanes(__m256i idx) { return idx; }
};
struct loopwrap {
    int64_t end, len;
    __m256i last, looplen;  // the loop's last point and its length in points, every lane
    loopwrap(int64_t wrapat, int64_t wraplen)
        : end(wrapat),
          len(wraplen),
          last(_mm256_set1_epi32(pointindex(wrapat) - 1)),
          looplen(_mm256_set1_epi32(pointindex(wraplen))) {}
    int64_t at(int64_t x) const { return x >= end ? x - len : x; }
    __m256i lanes(__m256i idx) const {
        return _mm256_sub_epi32(idx, _mm256_and_si256(_mm256_cmpgt_epi32(idx, last), looplen));
    }
};

// High steps: the positions live in lanes, a whole part and a fraction per
// frame, each lane moving on by eight steps per block (with the carry out of
// the fraction, and the forward loop's wrap when there is one), and the pairs
// come in with one gather.
template <typename P, typename WRAP, typename GAINS>
void rungather(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, const GAINS &gains, int64_t wrapat,
               int64_t wraplen, int32_t *sd) {
    const WRAP wrap(wrapat, wraplen);
    int64_t q = *p;
    if (fracof(q) == 0) {  // fraction 0: the reference reads only the point at pos
        gains.ref(pt, &q, inc, 1, sd, wrap.end, wrap.len);
        sd++;
        m--;
    }
    int32_t at[BLOCK];  // the first block's whole positions, wrapped as the run goes
    for (int64_t k = 0, qk = q; k < BLOCK; k++) {
        at[k] = pointindex(qk);
        qk = wrap.at(qk + inc);
    }
    __m256i idx = _mm256_setr_epi32(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]);
    auto f = [&](int64_t k) { return static_cast<int32_t>(fracof(q + k * inc)); };
    __m256i frac = offsetfracs(_mm256_setr_epi32(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)));
    const int64_t block = BLOCK * inc;  // a lane's move per block, as a whole part and a fraction
    const __m256i fracstep = _mm256_set1_epi32(static_cast<int32_t>(fracof(block)));
    const __m256i wholestep = _mm256_set1_epi32(static_cast<int32_t>(block >> POS_FRACBITS));
    const uint32_t blocks = m / BLOCK;
    for (uint32_t j = 0; j < blocks; j++, sd += BLOCK) {
        gains.add(pairsums(gatherpairs<P>(pt, idx), frac), sd);
        // The carry out of the fraction: the new fraction below the old one.
        __m256i next = _mm256_add_epi32(frac, fracstep);
        __m256i carry = _mm256_cmpgt_epi32(frac, next);
        frac = next;
        idx = wrap.lanes(_mm256_sub_epi32(_mm256_add_epi32(idx, wholestep), carry));
    }
    m -= blocks * BLOCK;
    if (blocks != 0)  // the next frame is lane 0's
        q = int64_t{_mm256_cvtsi256_si32(idx)} * POINT +
            static_cast<uint32_t>(_mm256_cvtsi256_si32(offsetfracs(frac)));
    gains.ref(pt, &q, inc, m, sd, wrap.end, wrap.len);  // the last frames, fewer than a block
    *p = q;
}

// Short loops: a forward loop shorter than the steps of 16 blocks. Each lane
// keeps its point relative to the loop start, below the loop length, and its
// fraction; a block moves every lane on by eight steps, taken modulo the
// loop (so one compare wraps it, however many passes of the loop the steps
// span). The pairs come from the loop itself: a loop whose points and the
// one after its end fit 16 or 32 bytes is copied once per run into a window
// on the stack and read through byte shuffles; a longer one is gathered.
template <size_t BYTES>
struct loopwindow {
    static_assert(BYTES == 32 || BYTES == 64, "two or four 16-byte parts");
    __m256i part[BYTES / 16];  // the loop's bytes 0..15, 16..31, ... in both halves
    static bool fits(int32_t bytes) { return bytes <= static_cast<int32_t>(BYTES); }
    loopwindow(const uint8_t *from, int32_t bytes) {
        alignas(32) uint8_t w[BYTES] = {};
        memcpy(w, from, static_cast<size_t>(bytes));
        for (size_t i = 0; i < BYTES / 16; i++)
            part[i] =
                _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(w + 16 * i)));
    }
    // Byte controls 0..BYTES - 1 (or a top bit for 0): bits 4 and 5 pick the part.
    __m256i pick(__m256i ctrl) const {
        __m256i bit4 = _mm256_slli_epi16(ctrl, 3);
        __m256i v =
            _mm256_blendv_epi8(_mm256_shuffle_epi8(part[0], ctrl), _mm256_shuffle_epi8(part[1], ctrl), bit4);
        if constexpr (BYTES == 64) {
            __m256i w = _mm256_blendv_epi8(_mm256_shuffle_epi8(part[2], ctrl),
                                           _mm256_shuffle_epi8(part[3], ctrl), bit4);
            v = _mm256_blendv_epi8(v, w, _mm256_slli_epi16(ctrl, 2));
        }
        return v;
    }
};
struct nowindow {
    nowindow(const uint8_t *, int32_t) {}
};

template <typename P, typename GAINS, typename WINDOW>
void runshortloop(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, const GAINS &gains, int64_t wrapat,
                  int64_t wraplen, int32_t *sd) {
    int64_t q = *p;
    const int64_t start = wrapat - wraplen;
    if (q < start) {
        // The frames before the loop is first reached, one by one.
        uint64_t ahead =
            (static_cast<uint64_t>(start - q) + static_cast<uint64_t>(inc) - 1) / static_cast<uint64_t>(inc);
        uint32_t k = ahead < m ? static_cast<uint32_t>(ahead) : m;
        gains.ref(pt, &q, inc, k, sd, wrapat, wraplen);
        sd += k;
        m -= k;
    }
    if (m >= BLOCK) {
        const int32_t len = pointindex(wraplen);
        const uint8_t *base = pt + P::BYTES * ptrdiff_t{pointindex(start)};
        // Inside the loop every pair lies within it and its end point.
        const WINDOW window(base, P::BYTES * (len + 1));
        int32_t at[BLOCK];
        int64_t qk = q;
        for (uint32_t k = 0; k < BLOCK; k++) {
            at[k] = pointindex(qk - start);
            qk += inc;
            if (qk >= wrapat) qk -= wraplen;
        }
        __m256i rel = _mm256_setr_epi32(at[0], at[1], at[2], at[3], at[4], at[5], at[6], at[7]);
        auto f = [&](int64_t k) { return static_cast<int32_t>(fracof(q + k * inc)); };
        __m256i frac = offsetfracs(_mm256_setr_epi32(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7)));
        const int64_t block = BLOCK * inc;
        const __m256i fracstep = _mm256_set1_epi32(static_cast<int32_t>(fracof(block)));
        const __m256i wholestep = _mm256_set1_epi32(static_cast<int32_t>((block >> POS_FRACBITS) % len));
        const __m256i last = _mm256_set1_epi32(len - 1), looplen = _mm256_set1_epi32(len);
        constexpr int32_t CTRLMUL = P::BYTES == 2 ? 0x02020202 : 0x01000100;
        constexpr int32_t CTRLADD = P::BYTES == 2 ? 0x03020100 : 0x01800080;
        const uint32_t blocks = m / BLOCK;
        for (uint32_t j = 0; j < blocks; j++, sd += BLOCK) {
            __m256i pairs;
            if constexpr (!std::is_same_v<WINDOW, nowindow>)
                pairs = window.pick(_mm256_add_epi32(_mm256_mullo_epi32(rel, _mm256_set1_epi32(CTRLMUL)),
                                                     _mm256_set1_epi32(CTRLADD)));
            else
                pairs = gatherpairs<P>(base, rel);
            gains.add(pairsums(pairs, frac), sd);
            __m256i next = _mm256_add_epi32(frac, fracstep);
            __m256i carry = _mm256_cmpgt_epi32(frac, next);
            frac = next;
            rel = _mm256_sub_epi32(_mm256_add_epi32(rel, wholestep), carry);
            rel = _mm256_sub_epi32(rel, _mm256_and_si256(_mm256_cmpgt_epi32(rel, last), looplen));
        }
        m -= blocks * BLOCK;
        q = start + int64_t{_mm256_cvtsi256_si32(rel)} * POINT +
            static_cast<uint32_t>(_mm256_cvtsi256_si32(offsetfracs(frac)));
    }
    gains.ref(pt, &q, inc, m, sd, wrapat, wraplen);  // the last frames, fewer than a block
    *p = q;
}

// Low steps read their points through 16-byte windows, in one of three
// shapes: one window holds the whole block (loaded into both halves), one
// window holds each half of four frames, or (higher steps) one window holds
// each pair of frames. START gives each lane's window by the frame it starts
// from, LAST the last window's; STEPS the steps after a window's first frame
// whose points (with the one after the last) must fit it.
template <typename P>
inline const __m128i *windowat(const uint8_t *pt, int64_t x, int32_t off) {
    return reinterpret_cast<const __m128i *>(pt + P::BYTES * ptrdiff_t{pointindex(x) - off});
}
inline __m256i twoloads(const __m128i *lo, const __m128i *hi) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(lo)), _mm_loadu_si128(hi), 1);
}
struct onewindow {
    static constexpr int START[BLOCK] = {0, 0, 0, 0, 0, 0, 0, 0};
    static constexpr int LAST = 0;
    static constexpr int64_t STEPS = 7;
    template <typename P>
    static __m256i pairs(const uint8_t *pt, int64_t q, int64_t, int32_t off, __m256i ctrl) {
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(windowat<P>(pt, q, off))),
                                   ctrl);
    }
};
struct twowindows {
    static constexpr int START[BLOCK] = {0, 0, 0, 0, 4, 4, 4, 4};
    static constexpr int LAST = 4;
    static constexpr int64_t STEPS = 3;
    template <typename P>
    static __m256i pairs(const uint8_t *pt, int64_t q, int64_t inc, int32_t off, __m256i ctrl) {
        return _mm256_shuffle_epi8(twoloads(windowat<P>(pt, q, off), windowat<P>(pt, q + 4 * inc, off)),
                                   ctrl);
    }
};
struct fourwindows {
    static constexpr int START[BLOCK] = {0, 0, 2, 2, 4, 4, 6, 6};
    static constexpr int LAST = 6;
    static constexpr int64_t STEPS = 1;
    // Frames 0, 1, 4, 5 from the windows of frames 0 and 4, frames 2, 3, 6, 7
    // from those of 2 and 6: each shuffle zeroes the other frames' lanes.
    template <typename P>
    static __m256i pairs(const uint8_t *pt, int64_t q, int64_t inc, int32_t off, __m256i ctrl) {
        const __m256i others = _mm256_setr_epi32(0, 0, -1, -1, 0, 0, -1, -1);
        const __m256i zero = _mm256_set1_epi8(-128);
        __m256i a = twoloads(windowat<P>(pt, q, off), windowat<P>(pt, q + 4 * inc, off));
        __m256i b = twoloads(windowat<P>(pt, q + 2 * inc, off), windowat<P>(pt, q + 6 * inc, off));
        return _mm256_or_si256(
            _mm256_shuffle_epi8(a, _mm256_or_si256(ctrl, _mm256_and_si256(others, zero))),
            _mm256_shuffle_epi8(b, _mm256_or_si256(ctrl, _mm256_andnot_si256(others, zero))));
    }
};

// Whether a step is low enough for the windows of shape WIN.
template <typename P, typename WIN>
bool windowed(int64_t inc) {
    int64_t whole = (WIN::STEPS * inc) >> POS_FRACBITS;
    return inc < 0 ? whole >= -(SPAN<P> - 2) : whole <= SPAN<P> - 3;
}

// The directions of a window run. A window never reaches outside points
// 0..top: each direction gives the room, in 32.32, from a block's first
// position x to the first position whose windows would reach past it (or
// whose block holds the forward loop's wrap); no room at all is 0 or less.
// OFF: where a window starts, in points before its first pair. incl is the
// step from a block's first frame to its last window's.
template <typename P, typename WRAP>
struct forward {
    static constexpr int32_t OFF = 0;
    WRAP wrap;
    int64_t limit;
    forward(int32_t top, int64_t inc, int64_t incl, int64_t wrapat, int64_t wraplen)
        : wrap(wrapat, wraplen), limit((int64_t{top} - (SPAN<P> - 1) + 1) * POINT - incl) {
        // The block's last frame lies before the wrap.
        if (wrap.end - 7 * inc < limit) limit = wrap.end - 7 * inc;
    }
    // The last window ends at or below top.
    int64_t room(int64_t x) const { return limit - x; }
    // Whether a block at x must be mixed frame by frame rather than gathered.
    static bool alone(int64_t) { return false; }
};
// Backwards: a window ends with its first pair.
template <typename P>
struct backward {
    static constexpr int32_t OFF = SPAN<P> - 2;
    nowrap wrap;
    int64_t limit, topx;
    int32_t top;
    backward(int32_t t, int64_t, int64_t incl, int64_t wrapat, int64_t wraplen)
        : wrap(wrapat, wraplen), limit(int64_t{OFF} * POINT - incl - 1), topx(int64_t{t} * POINT), top(t) {}
    // The last window starts at or above 0; the first pair lies below top.
    int64_t room(int64_t x) const { return x < topx ? x - limit : 0; }
    // A block that starts on the top point (after a turn onto it): the point
    // after it may lie past the guard point.
    bool alone(int64_t x) const { return pointindex(x) >= top; }
};

// The window run proper. The lanes carry only the fractions; each frame's
// point, relative to the first of its window, is a per-run constant plus the
// carry out of the fraction, turned into a byte shuffle of the window. The
// blocks are counted ahead to the first whose windows would reach outside
// 0..top or that holds the forward loop's wrap; that one is gathered, each
// lane wrapped on its own (a few per loop pass).
template <typename P, typename DIR, typename WIN, typename GAINS>
void runwindows(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, const GAINS &runsgains,
                int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    constexpr int32_t OFF = DIR::OFF;
    // Shuffle controls from a point offset r: 16-bit, the four bytes of points
    // r and r + 1; 8-bit, the two bytes into the high halves of two 16-bit
    // lanes (the values times 256), the others zeroed by their top bit (which
    // a carry added to every byte keeps).
    constexpr int32_t CTRLMUL = P::BYTES == 2 ? 0x02020202 : 0x01000100;
    constexpr int32_t CTRLADD = P::BYTES == 2 ? OFF * 0x02020202 + 0x03020100 : OFF * 0x01000100 + 0x01800080;
    const int64_t inc8 = BLOCK * inc;
    const DIR dir(top, inc, WIN::LAST * inc, wrapat, wraplen);
    const GAINS &gains = runsgains;
    int64_t q = *p;

    // Per lane: the whole parts of the frames' steps from their window's first
    // frame turned into controls, and their fractions, worked out in lanes
    // (a chain of scalar products and lane inserts cost more per run): for
    // inc = H * 2^32 + L, k * inc has the whole part k * H plus the carry of
    // k * L (taken exactly from its 16-bit halves) and the fraction k * L
    // modulo 2^32.
    constexpr const int *S = WIN::START;
    const __m256i kth =
        _mm256_setr_epi32(0 - S[0], 1 - S[1], 2 - S[2], 3 - S[3], 4 - S[4], 5 - S[5], 6 - S[6], 7 - S[7]);
    const uint32_t incl = fracof(inc);
    const __m256i carrylo = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl & 0xFFFF)));
    const __m256i carryhi = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl >> 16)));
    const __m256i carryparts =
        _mm256_srli_epi32(_mm256_add_epi32(carryhi, _mm256_srli_epi32(carrylo, 16)), 16);
    const __m256i wholeparts = _mm256_add_epi32(
        _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(inc >> POS_FRACBITS))), carryparts);
    const __m256i ctrlbase = _mm256_add_epi32(_mm256_mullo_epi32(wholeparts, _mm256_set1_epi32(CTRLMUL)),
                                              _mm256_set1_epi32(CTRLADD));
    const __m256i fracparts = _mm256_mullo_epi32(kth, _mm256_set1_epi32(static_cast<int32_t>(incl)));
    const __m256i stepfrac = offsetfracs(fracparts);
    auto f = [&](int k) { return static_cast<int32_t>(fracof(q + S[k] * inc)); };
    __m256i frac = offsetfracs(
        _mm256_add_epi32(fracparts, _mm256_setr_epi32(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7))));
    const __m256i ctrlcarry = _mm256_set1_epi32(CTRLMUL);
    const __m256i fracstep = _mm256_set1_epi32(static_cast<int32_t>(fracof(inc8)));

    // Of the next `want` blocks from position x, how many in a row are clear
    // (a division only when the end lies among them).
    const uint64_t step = static_cast<uint64_t>(inc8 < 0 ? -inc8 : inc8);
    auto clear = [&](int64_t x, uint32_t want) -> uint32_t {
        int64_t room = dir.room(x);
        if (room <= 0) return 0;
        uint64_t r = static_cast<uint64_t>(room);  // block j is clear while j * step < r
        if (want - 1 < (1u << 25) && uint64_t{want - 1} * step < r) return want;  // fits: step < 2^38
        return static_cast<uint32_t>((r + step - 1) / step);
    };
    // A block's frames from its pairs (in lane order) into the planes; the
    // fractions move on to the next block.
    auto mixblock = [&](__m256i pairs, int32_t *sat, const __m256i *lanes = nullptr) {
        if (lanes != nullptr)
            gains.addsome(pairsums(pairs, frac), sat, *lanes);
        else
            gains.add(pairsums(pairs, frac), sat);
        frac = _mm256_add_epi32(frac, fracstep);
    };
    // A clear block at q from its windows.
    auto windowblock = [&](int32_t *sat, const __m256i *lanes = nullptr) {
        // The carry out of a frame's fraction: below the steps' fraction.
        __m256i carry = _mm256_cmpgt_epi32(stepfrac, frac);
        __m256i ctrl = P::BYTES == 2 ? _mm256_add_epi32(ctrlbase, _mm256_and_si256(carry, ctrlcarry))
                                     : _mm256_sub_epi8(ctrlbase, carry);
        mixblock(WIN::template pairs<P>(pt, q, inc, OFF, ctrl), sat, lanes);
    };

    while (m >= BLOCK) {
        uint32_t nb = clear(q, m / BLOCK);
        if (nb == 0) {
            // Near the sample's or the loop's end.
            if (dir.alone(q)) {
                gains.ref(pt, &q, inc, BLOCK, sd, wrapat, wraplen);
                frac = _mm256_add_epi32(frac, fracstep);
            } else {
                auto at = [&](int k) { return pointindex(dir.wrap.at(q + k * inc)); };
                __m256i idx = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
                mixblock(gatherpairs<P>(pt, idx), sd);
                q = dir.wrap.at(q + inc8);
            }
            m -= BLOCK;
            sd += BLOCK;
            continue;
        }
        m -= nb * BLOCK;
        for (int32_t *end = sd + BLOCK * nb; sd != end; sd += BLOCK) {
            windowblock(sd);
            q += inc8;
        }
        q = dir.wrap.at(q);  // only the last block can end at or past it
    }
    if (m != 0 && clear(q, 1) != 0) {
        // The last frames as a whole block whose lanes past them add 0 (the
        // planes have room for it): no frame-by-frame tail per run. The block
        // is clear, so no frame of it wraps.
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(m)),
                                                 _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        windowblock(sd, &lanes);
        *p = q + m * inc;
        return;
    }
    gains.ref(pt, &q, inc, m, sd, wrapat, wraplen);  // the last frames, fewer than a block
    *p = q;
}

// The window run for the run's direction.
template <typename P, typename WIN, typename GAINS>
__attribute__((always_inline)) inline void runwindowsway(const uint8_t *pt, int64_t *p, int64_t inc,
                                                         uint32_t m, const GAINS &g, int64_t wrapat,
                                                         int64_t wraplen, int32_t top, int32_t *sd) {
    if (inc < 0)
        runwindows<P, backward<P>, WIN, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
    else if (wrapat == NOWRAP)
        runwindows<P, forward<P, nowrap>, WIN, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
    else
        runwindows<P, forward<P, loopwrap>, WIN, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
}

// The loop for the run's step and loop, with the gains' form.
template <typename P, typename GAINS>
__attribute__((always_inline)) inline void runwith(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                   const GAINS &g, int64_t wrapat, int64_t wraplen,
                                                   int32_t top, int32_t *sd) {
    // The windows gather each block with the loop's wrap inside: loops of
    // fewer than 16 blocks' steps go to the copy of the loop where it fits
    // one, and only those of fewer than 4 to the gathers otherwise.
    const bool copied = loopwindow<64>::fits(P::BYTES * (pointindex(wraplen) + 1));
    bool windows = m >= 2 * BLOCK && (wrapat == NOWRAP || 16 * BLOCK * inc <= wraplen ||
                                      (!copied && 4 * BLOCK * inc <= wraplen));
    if (windows && windowed<P, onewindow>(inc))
        runwindowsway<P, onewindow, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
    else if (windows && windowed<P, twowindows>(inc))
        runwindowsway<P, twowindows, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
    else if (windows && windowed<P, fourwindows>(inc))
        runwindowsway<P, fourwindows, GAINS>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
    else if (wrapat == NOWRAP)
        rungather<P, nowrap, GAINS>(pt, p, inc, m, g, wrapat, wraplen, sd);
    else if (loopwindow<32>::fits(P::BYTES * (pointindex(wraplen) + 1)))
        runshortloop<P, GAINS, loopwindow<32>>(pt, p, inc, m, g, wrapat, wraplen, sd);
    else if (copied)
        runshortloop<P, GAINS, loopwindow<64>>(pt, p, inc, m, g, wrapat, wraplen, sd);
    else if (BLOCK * inc <= wraplen)
        rungather<P, loopwrap, GAINS>(pt, p, inc, m, g, wrapat, wraplen, sd);
    else  // loops shorter than a block's steps
        runshortloop<P, GAINS, nowindow>(pt, p, inc, m, g, wrapat, wraplen, sd);
}

// Runs too short for a block, standing still, or with gains that do not fit
// 16 bits go to the reference whole.
template <typename P>
__attribute__((always_inline)) inline void runavx2(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                   int32_t lg, int32_t rg, int64_t wrapat, int64_t wraplen,
                                                   int32_t top, int32_t *sd) {
    const int32_t gl = lg >> P::GAINSHIFT, gr = rg >> P::GAINSHIFT;
    const bool exact = ((lg | rg) & ((1 << P::GAINSHIFT) - 1)) == 0;
    if (m < BLOCK || inc == 0 || !exact || !fits(gl) || !fits(gr))
        planeref<P>(pt, p, inc, m, sd, lg, rg, wrapat, wraplen);
    else if (gl < 0x8000 && gr < 0x8000)
        runwith<P, halfgains<P>>(pt, p, inc, m, halfgains<P>(lg, rg), wrapat, wraplen, top, sd);
    else
        runwith<P, fullgains<P>>(pt, p, inc, m, fullgains<P>(lg, rg), wrapat, wraplen, top, sd);
}

// Along a ramp every gain fits.
template <typename P>
__attribute__((always_inline)) inline void rampavx2(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m,
                                                    const rampline &r, uint32_t n, int64_t wrapat,
                                                    int64_t wraplen, int32_t top, int32_t *sd) {
    const rampgains<P> g(r, n, sd);
    if (m < BLOCK || inc == 0)
        g.ref(pt, p, inc, m, sd, wrapat, wraplen);
    else
        runwith<P, rampgains<P>>(pt, p, inc, m, g, wrapat, wraplen, top, sd);
}

}  // namespace

void mixrunavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t lg, int32_t rg,
                int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    if (is16)
        runavx2<pairs16>(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
    else
        runavx2<pairs8>(pt, p, inc, m, lg, rg, wrapat, wraplen, top, sd);
}

void mixrampavx2(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, const rampline &r,
                 uint32_t n, int64_t wrapat, int64_t wraplen, int32_t top, int32_t *sd) {
    if (is16)
        rampavx2<pairs16>(pt, p, inc, m, r, n, wrapat, wraplen, top, sd);
    else
        rampavx2<pairs8>(pt, p, inc, m, r, n, wrapat, wraplen, top, sd);
}

void mixclearavx2(int32_t *d, uint32_t n) {
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + k), _mm256_setzero_si256());
    for (; k < n; k++) d[k] = 0;
}

void mixfoldavx2(int32_t *d, const int32_t *sd, uint32_t n) {
    uint32_t k = 0;
    for (; k + 8 <= n; k += 8, d += 16) {
        __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sd + k));
        __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sd + MIX_PLANE + k));
        __m256i a = _mm256_unpacklo_epi32(l, r),
                b = _mm256_unpackhi_epi32(l, r);  // frames 0, 1, 4, 5 | 2, 3, 6, 7
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 8), _mm256_permute2x128_si256(a, b, 0x31));
    }
    for (; k < n; k++, d += 2) {
        d[0] = sd[k];
        d[1] = sd[MIX_PLANE + k];
    }
}

void mixfold16avx2(int16_t *out, const int32_t *sd, uint32_t n) {
    const __m256i hi = _mm256_set1_epi16(TRS_CLIP16), lo = _mm256_set1_epi16(-TRS_CLIP16);
    uint32_t k = 0;
    for (; k + 16 <= n; k += 16, out += 32) {
        // 16 frames' left and right values saturated to 16 bits, in the pack's
        // lane order (frames 0..3, 8..11 | 4..7, 12..15), then the bound;
        // interleaved within the lanes, that is frames 0..7 and 8..15 in order.
        auto plane = [&](const int32_t *at) {
            __m256i v = _mm256_packs_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at + 8)));
            return _mm256_min_epi16(_mm256_max_epi16(v, lo), hi);
        };
        __m256i l = plane(sd + k), r = plane(sd + MIX_PLANE + k);
        __m256i a = _mm256_unpacklo_epi16(l, r), b = _mm256_unpackhi_epi16(l, r);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 16), b);
    }
    for (; k < n; k++, out += 2) {
        const int32_t v[2] = {sd[k], sd[MIX_PLANE + k]};
        for (int i = 0; i < 2; i++)
            out[i] = static_cast<int16_t>(v[i] > TRS_CLIP16    ? TRS_CLIP16
                                          : v[i] < -TRS_CLIP16 ? -TRS_CLIP16
                                                               : v[i]);
    }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
