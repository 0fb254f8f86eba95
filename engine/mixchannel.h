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

template <typename V>
inline void splitpos(V *c, int64_t p) {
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

// A channel's gains for this chunk (its values only change between ticks):
// panning is linear, the left gain out of the rule set's full scale (255, or
// 256 to centre pans on 128 so that p and 256 - p mirror), or the
// constant-power law of the songs that ask for it.
inline void channelgains(const playstate *st, const chanstate *c, int32_t g[2]) {
    uint32_t vol = c->finalvol;
    uint32_t lw = st->rules->panfull - c->finalpan, rw = c->finalpan;
    uint32_t lp = vol * lw, rp = vol * rw;
    if (st->powerpan) {
        // The power table is finer (PANPOWER_SHIFT): its products are brought
        // back, so equal products (a pan step against a volume step) stay equal.
        lp = (vol * st->panpower[256 - c->finalpan]) >> PANPOWER_SHIFT;
        rp = (vol * st->panpower[c->finalpan]) >> PANPOWER_SHIFT;
    }
    g[0] = static_cast<int32_t>(lp);
    g[1] = static_cast<int32_t>(rp);
}

// 8-bit points are scaled up to the 16-bit range by their gains.
template <typename V>
inline int32_t widthscale(const V *v) { return (v->smpflags & TRS_SMP_16BIT) != 0 ? 1 : 256; }

inline void takejump(chanstate *c) {
    if (c->jumppos != -1) {
        // Direction and boundaries stay: a request inside a backwards ping-pong
        // pass is mirrored at the loop start by the boundary rule below.
        c->pos = c->jumppos;
        c->frac = 0;
        c->jumppos = -1;
    }
}
inline void takejump(voicecopy *) {}

// Adds one voice (a channel, or a copy of one fading out) to n frames at
// dest, with gains lg and rg. The reference form (LOOPS false) mixes run by
// run, boundary to boundary. The fast form also carries a forward loop no
// shorter than one step inside a single run to the end of the chunk: the
// same positions and frames without a run, a count and a division per pass.
template <bool LOOPS, typename V, typename RUN>
void mixvoice(RUN run, V *c, int32_t lg, int32_t rg, uint32_t n, int32_t *dest) {
    takejump(c);
    bool is16 = (c->smpflags & TRS_SMP_16BIT) != 0;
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

// Adds one channel to n frames at dest, its gains stepping at once.
template <bool LOOPS, typename RUN>
void mixchannel(RUN run, const playstate *st, chanstate *c, uint32_t n, int32_t *dest) {
    int32_t g[2];
    channelgains(st, c, g);
    int32_t w = widthscale(c);
    mixvoice<LOOPS>(run, c, g[0] * w, g[1] * w, n, dest);
}

// ---- The volume ramp: a stage before the runs, the same for every mixer
// path. A ramp's frame i (from 0) of R gets the gains from + floor(step *
// (i + 1) / 2^16), step = (to - from) * 2^16 / R truncated, worked out from
// the ramp's place alone, so that a chunk cut anywhere gives the same frames;
// they are mixed one by one through the reference's frame arithmetic.

struct ramp {
    int32_t from[2];
    int32_t step[2];
    int32_t scale;  // the voice's 8-bit factor
    uint32_t done;  // frames of the ramp mixed before this run
};

inline ramp rampof(const uint16_t from[2], const uint16_t to[2], uint32_t frames, uint32_t done) {
    ramp r;
    for (int k = 0; k < 2; k++) {
        r.from[k] = from[k];
        r.step[k] = static_cast<int32_t>((int64_t{to[k]} - from[k]) * 65536 / frames);
    }
    r.scale = 1;
    r.done = done;
    return r;
}

// The gain of the ramp's frame i: within from..to, so within 16 bits.
inline int32_t rampgain(const ramp &r, int k, uint32_t i) {
    return r.from[k] + static_cast<int32_t>((int64_t{r.step[k]} * (int64_t{i} + 1)) >> 16);
}

template <typename W>
inline void rampref(const uint8_t *pt, int64_t *p, int64_t inc, uint32_t m, int32_t *d, ramp *r,
                    int64_t wrapat, int64_t wraplen) {
    int64_t q = *p;
    for (uint32_t k = 0; k < m; k++, d += 2, r->done++) {
        mixframe<W>(pt, q, d, rampgain(*r, 0, r->done) * r->scale, rampgain(*r, 1, r->done) * r->scale);
        q += inc;
        if (q >= wrapat) q -= wraplen;
    }
    *p = q;
}

// Mixes m frames of a voice along a ramp.
template <typename V>
void mixramp(V *v, ramp r, uint32_t m, int32_t *dest) {
    r.scale = widthscale(v);
    ramp *rp = &r;
    auto run = [rp](const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t k, int32_t *d, int32_t,
                    int32_t, int64_t wrapat, int64_t wraplen, int32_t) {
        (is16 ? rampref<width16> : rampref<width8>)(pt, p, inc, k, d, rp, wrapat, wraplen);
    };
    // Nothing heard along the whole ramp: the position moves on as a silent voice's.
    bool heard = (r.from[0] | r.from[1] | r.step[0] | r.step[1]) != 0;
    mixvoice<false>(run, v, heard, 0, m, dest);
}

// The gains the channel mixed its last frame with.
inline void gainsnow(const chanstate *c, uint32_t frames, uint16_t g[2]) {
    g[0] = c->rampto[0];
    g[1] = c->rampto[1];
    if (c->rampleft == 0) return;
    uint32_t done = frames - c->rampleft;
    g[0] = c->rampfrom[0];
    g[1] = c->rampfrom[1];
    if (done == 0) return;
    ramp r = rampof(c->rampfrom, c->rampto, frames, 0);
    g[0] = static_cast<uint16_t>(rampgain(r, 0, done - 1));
    g[1] = static_cast<uint16_t>(rampgain(r, 1, done - 1));
}

// The channel's voice as this chunk leaves it.
inline void keepvoice(chanstate *c) {
    c->lastdata = c->smpdata;
    c->lastpos = c->pos;
    c->lastfrac = c->frac;
    c->lastloopend = c->loopend;
    c->lastloopstart = c->loopstart;
    c->laststep = c->step;
    c->lastflags = c->smpflags;
    c->lastactive = c->active;
}

// One channel with the ramp of R frames. What the tick changed is seen at
// the chunk after it: new gains start a ramp from those of the last frame; a
// note started anew (a position request, another sample) or stopped fades the
// voice it replaces out over R frames from its last gains, beside the new one
// fading in from 0.
template <bool LOOPS, typename RUN>
void mixchannelramped(RUN run, const playstate *st, chanstate *c, uint32_t R, uint32_t n, int32_t *dest) {
    uint16_t to[2] = {0, 0};
    if (c->active != 0) {
        int32_t g[2];
        channelgains(st, c, g);
        to[0] = static_cast<uint16_t>(g[0]);
        to[1] = static_cast<uint16_t>(g[1]);
    }
    uint16_t now[2] = {0, 0};
    if (c->lastactive != 0) gainsnow(c, R, now);
    bool restart = c->active != 0 && c->lastactive != 0 && (c->jumppos != -1 || c->smpdata != c->lastdata);
    bool stop = c->active == 0 && c->lastactive != 0;
    if ((restart || stop) && (now[0] | now[1]) != 0) {
        voicecopy *t = &c->tail;
        t->smpdata = c->lastdata;
        t->loopend = c->lastloopend;
        t->loopstart = c->lastloopstart;
        t->pos = c->lastpos;
        t->frac = c->lastfrac;
        t->step = c->laststep;
        t->smpflags = c->lastflags;
        t->active = 1;
        t->from[0] = now[0];
        t->from[1] = now[1];
        t->left = static_cast<uint16_t>(R);
    }
    if (restart || stop) now[0] = now[1] = 0;
    if (restart || stop || to[0] != c->rampto[0] || to[1] != c->rampto[1]) {
        c->rampfrom[0] = now[0];
        c->rampfrom[1] = now[1];
        c->rampto[0] = to[0];
        c->rampto[1] = to[1];
        c->rampleft = now[0] == to[0] && now[1] == to[1] ? 0 : static_cast<uint16_t>(R);
    }

    if (c->tail.left != 0) {
        uint32_t k = n < c->tail.left ? n : c->tail.left;
        const uint16_t zero[2] = {0, 0};
        mixramp(&c->tail, rampof(c->tail.from, zero, R, R - c->tail.left), k, dest);
        c->tail.left = c->tail.active != 0 ? static_cast<uint16_t>(c->tail.left - k) : 0;
    }
    if (c->active != 0) {
        uint32_t k = 0;
        if (c->rampleft != 0) {
            k = n < c->rampleft ? n : c->rampleft;
            mixramp(c, rampof(c->rampfrom, c->rampto, R, R - c->rampleft), k, dest);
            c->rampleft = static_cast<uint16_t>(c->rampleft - k);
        }
        int32_t w = widthscale(c);
        if (k < n && c->active != 0)
            mixvoice<LOOPS>(run, c, c->rampto[0] * w, c->rampto[1] * w, n - k, dest + 2 * size_t{k});
    }
    if (c->active == 0) {
        // Ended or stopped: the next note fades in from 0.
        c->rampto[0] = c->rampto[1] = 0;
        c->rampleft = 0;
    }
    keepvoice(c);
}

// The ramp's length for this chunk: the rule set's, unless the host asked
// for the unramped mix.
inline uint32_t rampframes(const playstate *st) { return st->noramp != 0 ? 0 : st->rules->rampframes; }

// Whether the ramped mix has anything of the channel to mix.
inline bool rampsounds(const chanstate &c) { return (c.active | c.lastactive) != 0 || c.tail.left != 0; }

// Every channel into n frames at dest (cleared first, then added to).
template <bool LOOPS, typename RUN>
void mixchannels(RUN run, playstate *st, uint32_t n, int32_t *dest) {
    uint32_t R = rampframes(st);
    if (R == 0) {
        for (chanstate &c : st->chans)
            if (c.active != 0) mixchannel<LOOPS>(run, st, &c, n, dest);
        return;
    }
    for (chanstate &c : st->chans)
        if (rampsounds(c)) mixchannelramped<LOOPS>(run, st, &c, R, n, dest);
}

template <bool LOOPS>
int32_t *mixall(mixrunfn run, playstate *st, uint32_t n, int32_t *dest) {
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    mixchannels<LOOPS>(run, st, n, dest);
    return dest + 2 * size_t{n};
}

}  // namespace

#endif
