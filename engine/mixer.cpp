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

// The point after pos, or pos itself when the fraction is 0: the ceiling.
inline int32_t ceilpoint(int64_t q) {
    return static_cast<int32_t>((q + ((int64_t{1} << POS_FRACBITS) - 1)) >> POS_FRACBITS);
}

// 16-bit points may lie at odd addresses: loaded bytewise through memcpy.
inline int32_t point16(const uint8_t *base, int32_t i) {
    int16_t v;
    memcpy(&v, base + 2 * ptrdiff_t{i}, sizeof v);
    return v;
}

}  // namespace

// v = a + floor((b - a) * f / 65536) with f = frac >> 16, computed on the 10-bit
// fraction (the same value, and the product fits 32 bits for 16-bit data).
// A fraction of 0 reads no point after pos: after a mirror onto a loop end at
// the sample's end that point would lie past the guard point.
void run8ref(const int8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
             int32_t rg) {
    int64_t q = *p;
    for (uint32_t k = 0; k < m; k++) {
        int32_t i = static_cast<int32_t>(q >> POS_FRACBITS);
        int32_t f = static_cast<int32_t>(static_cast<uint32_t>(q) >> POS_TOSTEPUNITS);
        int32_t a = pt[i];
        int32_t b = pt[ceilpoint(q)];  // the guard point behind every sample keeps this in bounds
        int32_t v = a + (((b - a) * f) >> STEP_FRACBITS);
        d[0] += (v * lg) >> 16;  // floor: negative values go toward minus infinity
        d[1] += (v * rg) >> 16;
        d += 2;
        q += inc;
    }
    *p = q;
}

void run16ref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, int32_t lg,
              int32_t rg) {
    int64_t q = *p;
    for (uint32_t k = 0; k < m; k++) {
        int32_t i = static_cast<int32_t>(q >> POS_FRACBITS);
        int32_t f = static_cast<int32_t>(static_cast<uint32_t>(q) >> POS_TOSTEPUNITS);
        int32_t a = point16(pt, i);
        int32_t b = point16(pt, ceilpoint(q));  // guard point, as above
        int32_t v = a + (((b - a) * f) >> STEP_FRACBITS);
        d[0] += (v * lg) >> 16;
        d[1] += (v * rg) >> 16;
        d += 2;
        q += inc;
    }
    *p = q;
}

namespace {

// Adds one channel to n frames at dest, with the given per-run loops.
template <mixrun8fn RUN8, mixrun16fn RUN16>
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
        uint32_t s = c->step;
        st->stepint = static_cast<int32_t>(s >> STEP_FRACBITS);
        st->stepfrac = (s & ((1u << STEP_FRACBITS) - 1)) << POS_TOSTEPUNITS;
        int64_t inc = int64_t{s} << POS_TOSTEPUNITS;
        if (back) inc = -inc;

        // Frames whose whole position lies before the boundary, counted exactly.
        int64_t p = joinpos(c->pos, c->frac);
        int64_t at = p >> POS_TOSTEPUNITS;  // 1/1024 point
        int64_t bound = int64_t{c->loopend} * (int64_t{1} << STEP_FRACBITS);
        bool inside = back ? at >= bound : at < bound;
        uint64_t m = 0;
        if (inside) {
            // A step of 0 never reaches the boundary: the channel adds nothing
            // to the rest of the chunk and keeps its position and state.
            if (s == 0) return;
            m = back ? static_cast<uint64_t>(at - bound) / s + 1
                     : (static_cast<uint64_t>(bound - at) + s - 1) / s;
        }
        uint32_t run = m < st->chanleft ? static_cast<uint32_t>(m) : st->chanleft;
        st->chanleft -= run;

        if (run != 0) {
            // Gains once per run; panning is linear out of 255.
            uint32_t vol = c->finalvol;
            int32_t lg = static_cast<int32_t>(vol * (255u - c->finalpan));
            int32_t rg = static_cast<int32_t>(vol * c->finalpan);
            bool is16 = (c->smpflags & TRS_SMP_16BIT) != 0;
            if (!is16) {
                lg *= 256;  // 8-bit points are scaled up to the 16-bit range here
                rg *= 256;
            }
            st->leftgain = lg;
            st->rightgain = rg;
            if (vol == 0)
                p += inc * run;  // silent, but the position still advances
            else if (is16)
                RUN16(c->smpdata, &p, inc, run, d, lg, rg);
            else
                RUN8(reinterpret_cast<const int8_t *>(c->smpdata), &p, inc, run, d, lg, rg);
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

template <mixrun8fn RUN8, mixrun16fn RUN16>
int32_t *mixall(playstate *st, uint32_t n, int32_t *dest) {
    st->mixcount = n;
    st->mixdest = dest;
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    for (chanstate &c : st->chans)
        if (c.active != 0) mixchannel<RUN8, RUN16>(st, &c, n, dest);
    return dest + 2 * size_t{n};
}

}  // namespace

extern "C" int32_t *mixchunk(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<run8, run16>(st, n, dest);
}

extern "C" int32_t *mixchunkref(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<run8ref, run16ref>(st, n, dest);
}
