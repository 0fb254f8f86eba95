// The vector run loop of the SSE2 file (with its lane operations, an ISA
// type) and the point pairs and gain bounds that the AVX2 file shares, each
// compiled for its own instruction set. Every frame goes through the
// reference's integer operations, regrouped, so the frames come out
// bit-identical.
#ifndef TRS_ENGINE_MIXER_VEC_H
#define TRS_ENGINE_MIXER_VEC_H

#include "mixer.h"

namespace {

// Gains in 16-bit lanes: the reference multiplies a value within 16 bits by a
// gain of 0..65025 and floors the product's shift by 16, which is the high half
// of a 16 x 16-bit product. Runs whose gains do not fit take the reference.
constexpr int32_t GAIN_MAX = 0xFFFF;
constexpr int GAIN8_SHIFT = 8;  // 8-bit gains arrive scaled by 256; the scale moves to the value

inline bool fits(int32_t g) { return g >= 0 && g <= GAIN_MAX; }

// The point at i and the one after it, in one load. The vector loops read the
// point after pos even at fraction 0 (its weight is then 0); that point lies
// past the guard point only on a run's first frame, right after a mirror onto
// a loop end at the sample's end, and that frame is mixed by the reference.
struct pairs8 : width8 {
    // The two bytes, zero-extended: a narrower scalar would pass through the
    // stack on its way into a vector register.
    typedef uint32_t pair;
    static constexpr int BYTES = 1;  // per point
    static constexpr int GAINSHIFT = GAIN8_SHIFT;
    static pair at(const uint8_t *pt, int32_t i) {
        uint16_t v;
        memcpy(&v, pt + i, sizeof v);
        return v;
    }
    // Two pairs in one 32-bit word, the first in the low half.
    static int32_t two(const pair *pr) { return static_cast<int32_t>(pr[0] | pr[1] << 16); }
    template <typename ISA>
    static typename ISA::reg values(const pair *pr, typename ISA::reg w) {
        return ISA::values8(pr, w);
    }
};
struct pairs16 : width16 {
    typedef int32_t pair;
    static constexpr int BYTES = 2;
    static constexpr int GAINSHIFT = 0;
    static pair at(const uint8_t *pt, int32_t i) {
        int32_t v;
        memcpy(&v, pt + 2 * ptrdiff_t{i}, sizeof v);
        return v;
    }
    template <typename ISA>
    static typename ISA::reg values(const pair *pr, typename ISA::reg w) {
        return ISA::values16(pr, w);
    }
};

// Where a vector run's gains come from: the run's two gains, fixed (the
// reference's lg and rg, for 8-bit data times 256), or a ramp's tables, a
// gain per frame. Each gives the reference's frames for the frames a run
// mixes one by one (ref, moving on through the tables), whether the vector
// loop can take the run (lanes: the per-lane gains, or false), and, for a
// ramp, each block's gains (block).
struct fixedgains {
    int32_t lg, rg;
    template <typename P>
    void ref(const uint8_t *pt, int64_t *q, int64_t inc, uint32_t m, int32_t *d, int64_t wrapat,
             int64_t wraplen) {
        runref<P>(pt, q, inc, m, d, lg, rg, wrapat, wraplen);
    }
    // Gains in 16-bit lanes take the run when they fit, the 8-bit factor taken out.
    template <typename P>
    bool lanes(int32_t &gl, int32_t &gr) const {
        gl = lg >> P::GAINSHIFT;
        gr = rg >> P::GAINSHIFT;
        bool exact = ((lg | rg) & ((1 << P::GAINSHIFT) - 1)) == 0;
        return exact && fits(gl) && fits(gr);
    }
    template <typename ISA, uint32_t BLOCK>
    void block(typename ISA::lanes &) {}
};
template <typename ISA>
struct linegains {
    const rampline *line;
    uint32_t n;     // the next frame's place on the line
    uint32_t past;  // a block from here on, after one, has the gains of the one before: the line's end
    bool first = true;
    typename ISA::ramplanes lanesof;
    linegains(const rampline &r, uint32_t at)
        : line(&r), n(at), past(lineend(r) + ISA::BLOCK), lanesof(ISA::rampsetup(r)) {}
    template <typename P>
    void ref(const uint8_t *pt, int64_t *q, int64_t inc, uint32_t m, int32_t *d, int64_t wrapat,
             int64_t wraplen) {
        runrampref<P>(pt, q, inc, m, d, *line, n, wrapat, wraplen);
        n += m;
    }
    template <typename P>
    bool lanes(int32_t &l, int32_t &r) const {
        l = r = 0;  // set per block
        return true;
    }
    template <typename, uint32_t BLOCK>
    void block(typename ISA::lanes &l) {
        if (n < past || first) ISA::rampgains(l, lanesof, n);
        first = false;
        n += BLOCK;
    }
};

// What every vector run starts with. Runs too short for a block, standing
// still, or with gains that do not fit 16 bits go to the reference whole
// (false). Otherwise a first frame at fraction 0 goes to it alone, since the
// reference then reads only the point at pos; gl and gr are the lane gains.
template <typename P, uint32_t BLOCK, typename G>
inline bool vectorstart(const uint8_t *pt, int64_t &q, int64_t inc, uint32_t &m, int32_t *&d, G &g,
                        int64_t wrapat, int64_t wraplen, int32_t &gl, int32_t &gr) {
    if (m < BLOCK || inc == 0 || !g.template lanes<P>(gl, gr)) {
        g.template ref<P>(pt, &q, inc, m, d, wrapat, wraplen);
        return false;
    }
    if (fracof(q) == 0) {
        g.template ref<P>(pt, &q, inc, 1, d, wrapat, wraplen);
        d += 2;
        m--;
    }
    return true;
}

// ISA provides: BLOCK frames per step; reg; lanes (per-run constants and the
// fractions of the next block) with setup(q, inc, gl, gr); weights(lanes &),
// the (1024 - f, f) pairs of the next block, moving the fractions on;
// values8/values16, the interpolated values from BLOCK pairs; addframes; and
// for ramps ramplanes, rampsetup(line), the line in lanes, and rampgains(lanes
// &, ramplanes, n), a block's gains from its first frame's place n.
template <typename ISA, typename P, bool WRAP, typename G>
void runvecas(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, G g, int64_t wrapat,
              int64_t wraplen) {
    constexpr uint32_t BLOCK = ISA::BLOCK;
    int64_t q = *p;
    int32_t gl, gr;
    if (!vectorstart<P, BLOCK>(pt, q, inc, m, d, g, wrapat, wraplen, gl, gr)) {
        *p = q;
        return;
    }
    // A wrap moves the position by whole points: the fractions run on as if
    // there were none.
    typename ISA::lanes l = ISA::setup(q, inc, gl, gr);
    const int64_t last = (BLOCK - 1) * inc;
    for (; m >= BLOCK; m -= BLOCK, d += 2 * BLOCK) {
        typename P::pair pr[BLOCK];
        if (!WRAP || q + last < wrapat) {
            // No frame of the block wraps: the positions from q independently
            // (not one long chain of adds and compares), and at most one wrap
            // for the next block's first, as the frame before it lies below
            // wrapat and inc <= wraplen.
            for (uint32_t k = 0; k < BLOCK; k++) pr[k] = P::at(pt, pointindex(q + k * inc));
            q += BLOCK * inc;
            if (WRAP) q -= q >= wrapat ? wraplen : 0;
        } else {
            for (uint32_t k = 0; k < BLOCK; k++) {
                pr[k] = P::at(pt, pointindex(q));
                q += inc;
                if (WRAP) q -= q >= wrapat ? wraplen : 0;
            }
        }
        g.template block<ISA, BLOCK>(l);
        ISA::addframes(d, P::template values<ISA>(pr, ISA::weights(l)), l);
    }
    g.template ref<P>(pt, &q, inc, m, d, wrapat, wraplen);  // the last frames, fewer than a block
    *p = q;
}

// The loop without the wrap's compare where the run has no loop inside.
template <typename ISA, typename P, typename G>
void runvec(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, G g, int64_t wrapat,
            int64_t wraplen) {
    (wrapat == NOWRAP ? runvecas<ISA, P, false, G> : runvecas<ISA, P, true, G>)(pt, p, inc, m, d, g, wrapat,
                                                                                wraplen);
}

}  // namespace

#endif
