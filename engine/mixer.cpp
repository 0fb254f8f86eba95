// Channel mixer: mixchunk resamples every active channel by linear
// interpolation into a run of stereo frames, handling the three loop kinds.
// The frames to the next boundary are counted once per run, so the per-frame
// loops (one for 8-bit, one for 16-bit data) hold no boundary test. The plain
// loops here are the reference; mixchunk runs the vector ones of mixer_simd.cpp.
#include "mixer.h"

#include <string.h>

namespace {

int64_t joinpos(int32_t pos, uint32_t frac) { return int64_t{pos} * (int64_t{1} << 32) + frac; }

void splitpos(chanstate *c, int64_t p) {
    c->pos = static_cast<int32_t>(p >> POS_FRACBITS);
    c->frac = static_cast<uint32_t>(p);
}

}  // namespace

void mixrunref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
               int32_t lg, int32_t rg) {
    (is16 ? runref<width16> : runref<width8>)(pt, p, inc, m, d, lg, rg);
}

namespace {

// Adds one channel to n frames at dest, with the given per-run loops.
template <mixrunfn RUN>
void mixchannel(playstate *st, chanstate *c, uint32_t n, int32_t *dest) {
    if (c->jumppos != -1) {
        // Direction and boundaries stay: a request inside a backwards ping-pong
        // pass is mirrored at the loop start by the boundary rule below.
        c->pos = c->jumppos;
        c->frac = 0;
        c->jumppos = -1;
    }
    st->chanleft = n;
    int32_t *d = dest;
    while (st->chanleft != 0) {
        bool back = (c->smpflags & TRS_SMP_BACKWARDS) != 0;
        uint64_t s = uint64_t{c->step} << POS_STEPSHIFT;
        int64_t inc = back ? -static_cast<int64_t>(s) : static_cast<int64_t>(s);

        // Frames whose whole position lies before the boundary, counted exactly
        // on the full position.
        int64_t p = joinpos(c->pos, c->frac);
        int64_t bound = joinpos(c->loopend, 0);
        bool inside = back ? p >= bound : p < bound;
        uint64_t m = 0;
        if (inside) {
            // A step of 0 never reaches the boundary: the channel adds nothing
            // to the rest of the chunk and keeps its position and state.
            if (s == 0) return;
            m = back ? static_cast<uint64_t>(p - bound) / s + 1
                     : (static_cast<uint64_t>(bound - p) + s - 1) / s;
        }
        uint32_t run = m < st->chanleft ? static_cast<uint32_t>(m) : st->chanleft;
        st->chanleft -= run;

        if (run != 0) {
            // Gains once per run; panning is linear out of 255 (faithful: constant power).
            uint32_t vol = c->finalvol;
            uint32_t lw = 255u - c->finalpan, rw = c->finalpan;
            if (st->faithful) {
                lw = panpower[256 - c->finalpan];
                rw = panpower[c->finalpan];
            }
            int32_t lg = static_cast<int32_t>(vol * lw);
            int32_t rg = static_cast<int32_t>(vol * rw);
            bool is16 = (c->smpflags & TRS_SMP_16BIT) != 0;
            if (!is16) {
                lg *= 256;  // 8-bit points are scaled up to the 16-bit range here
                rg *= 256;
            }
            st->leftgain = lg;
            st->rightgain = rg;
            if (vol == 0)
                p += inc * run;  // silent, but the position still advances
            else
                RUN(c->smpdata, is16, &p, inc, run, d, lg, rg);
            d += 2 * size_t{run};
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

template <mixrunfn RUN>
int32_t *mixall(playstate *st, uint32_t n, int32_t *dest) {
    st->mixcount = n;
    st->mixdest = dest;
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    for (chanstate &c : st->chans)
        if (c.active != 0) mixchannel<RUN>(st, &c, n, dest);
    return dest + 2 * size_t{n};
}

}  // namespace

extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<mixrun>(st, n, dest);
}

extern "C" int32_t *mixchunkref(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<mixrunref>(st, n, dest);
}
