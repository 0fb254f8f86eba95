// The mixer's chunk loop: one channel's runs from boundary to boundary
// (the three loop kinds, position requests, silent channels), over whatever
// run loops it is given. mixer.cpp builds mixchunk from it; the reference
// chunks the tests hold mixchunk to are built from it outside the shipped
// engine (mixer_reference.cpp).
#ifndef TRS_ENGINE_MIXCHANNEL_H
#define TRS_ENGINE_MIXCHANNEL_H

#include <string.h>

#include "mixer.h"

namespace {

inline int64_t joinpos(int32_t pos, uint32_t frac) { return int64_t{pos} * (int64_t{1} << 32) + frac; }

inline void splitpos(chanstate *c, int64_t p) {
    c->pos = static_cast<int32_t>(p >> POS_FRACBITS);
    c->frac = static_cast<uint32_t>(p);
}


// The reference run in the shape of the vector runs; the reference mixer never asks it
// to wrap.
inline void plainrunref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                        int32_t lg, int32_t rg, int64_t, int64_t, int32_t) {
    mixrunref(pt, is16, p, inc, m, d, lg, rg);
}

// Where a position at or past a forward loop's end settles: wrapped back by
// the loop length as often as it takes to lie below the end.
inline int64_t wrapped(int64_t q, int64_t end, int64_t len) {
    return q < end ? q : q - len * ((q - end) / len + 1);
}

// Adds one channel to n frames at dest. The reference form (LOOPS false) mixes
// run by run, boundary to boundary. The fast form also carries a forward loop
// no shorter than one step inside a single run to the end of the chunk: the
// same positions and frames without a run, a count and a division per pass.
template <bool LOOPS, typename RUN>
void mixchannel(RUN run, const playstate *st, chanstate *c, uint32_t n, int32_t *dest) {
    if (c->jumppos != -1) {
        // Direction and boundaries stay: a request inside a backwards ping-pong
        // pass is mirrored at the loop start by the boundary rule below.
        c->pos = c->jumppos;
        c->frac = 0;
        c->jumppos = -1;
    }
    // Gains once per chunk (the channel's values only change between ticks);
    // panning is linear, the left gain out of the rule set's full scale (255,
    // or 256 to centre pans on 128 so that p and 256 - p mirror), or the
    // constant-power law of the songs that ask for it.
    uint32_t vol = c->finalvol;
    uint32_t lw = st->rules->panfull - c->finalpan, rw = c->finalpan, shift = 0;
    if (st->powerpan) {
        // The power table is finer (PANPOWER_SHIFT): its products are brought
        // back, so equal products (a pan step against a volume step) stay equal.
        lw = st->panpower[256 - c->finalpan];
        rw = st->panpower[c->finalpan];
        shift = PANPOWER_SHIFT;
    }
    int32_t lg = static_cast<int32_t>((vol * lw) >> shift);
    int32_t rg = static_cast<int32_t>((vol * rw) >> shift);
    bool is16 = (c->smpflags & TRS_SMP_16BIT) != 0;
    if (!is16) {
        lg *= 256;  // 8-bit points are scaled up to the 16-bit range here
        rg *= 256;
    }
    // Silent (volume 0, or muted): the position still advances exactly.
    bool silent = lg == 0 && rg == 0;
    // The check keeps points 0 up to the sample's loop end readable (that
    // end is the other boundary while a ping-pong loop plays backwards).
    int32_t top = (c->smpflags & TRS_SMP_BACKWARDS) != 0 ? c->loopstart : c->loopend;
    uint32_t left = n;
    int32_t *d = dest;
    while (left != 0) {
        bool back = (c->smpflags & TRS_SMP_BACKWARDS) != 0;
        uint64_t s = uint64_t{c->step} << POS_STEPSHIFT;
        int64_t inc = back ? -static_cast<int64_t>(s) : static_cast<int64_t>(s);

        // Frames whose whole position lies before the boundary, counted exactly
        // on the full position.
        int64_t p = joinpos(c->pos, c->frac);
        int64_t bound = joinpos(c->loopend, 0);
        bool inside = back ? p >= bound : p < bound;
        if (LOOPS && inside && !back &&
            (c->smpflags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == TRS_SMP_LOOP) {
            int64_t len = joinpos(c->loopend, 0) - joinpos(c->loopstart, 0);
            if (s != 0 && len >= static_cast<int64_t>(s)) {
                if (silent)
                    p = wrapped(p + inc * left, bound, len);
                else
                    run(c->smpdata, is16, &p, inc, left, d, lg, rg, bound, len, top);
                splitpos(c, p);
                return;
            }
        }
        uint64_t m = 0;
        if (inside) {
            // A step of 0 never reaches the boundary: the channel adds nothing
            // to the rest of the chunk and keeps its position and state.
            if (s == 0) return;
            m = back ? static_cast<uint64_t>(p - bound) / s + 1
                     : (static_cast<uint64_t>(bound - p) + s - 1) / s;
        }
        uint32_t k = m < left ? static_cast<uint32_t>(m) : left;
        left -= k;

        if (k != 0) {
            if (silent)
                p += inc * k;
            else
                run(c->smpdata, is16, &p, inc, k, d, lg, rg, NOWRAP, 0, top);
            d += 2 * size_t{k};
            splitpos(c, p);
        }

        // Boundary test after every run, the empty and the last one included.
        bool atbound = back ? c->pos < c->loopend : c->pos >= c->loopend;
        if (!atbound) continue;
        if ((c->smpflags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == 0) {
            c->active = 0;  // an unlooped sample ran out: the rest of the chunk stays as it is
            return;
        }
        if (c->smpflags & TRS_SMP_PINGPONG) {
            // Mirror at the boundary on the full fixed-point value and turn.
            splitpos(c, int64_t{c->loopend} * 2 * (int64_t{1} << POS_FRACBITS) - p);
            c->smpflags = static_cast<uint8_t>(c->smpflags ^ TRS_SMP_BACKWARDS);
            int32_t t = c->loopend;
            c->loopend = c->loopstart;
            c->loopstart = t;
        } else {
            c->pos -= c->loopend - c->loopstart;  // forward loop: the fraction carries over
        }
    }
}

template <bool LOOPS>
int32_t *mixall(mixrunfn run, playstate *st, uint32_t n, int32_t *dest) {
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    for (chanstate &c : st->chans)
        if (c.active != 0) mixchannel<LOOPS>(run, st, &c, n, dest);
    return dest + 2 * size_t{n};
}

}  // namespace

#endif
