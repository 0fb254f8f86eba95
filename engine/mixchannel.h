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
    c->smp.pos = static_cast<int32_t>(p >> POS_FRACBITS);
    c->smp.frac = static_cast<uint32_t>(p);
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

// A channel's gains for this chunk (its values only change between ticks),
// before the 8-bit factor: panning is linear, the left gain out of the rule
// set's full scale (255, or 256 to centre pans on 128 so that p and 256 - p
// mirror), or the constant-power law of the songs that ask for it.
inline void channelgains(const playstate *st, const chanstate *c, int32_t g[2]) {
    uint32_t vol = c->mix.vol;
    uint32_t lw = st->rules->panfull - c->mix.pan, rw = c->mix.pan, shift = 0;
    if (st->mix.powerpan) {
        // The power table is finer (PANPOWER_SHIFT): its products are brought
        // back, so equal products (a pan step against a volume step) stay equal.
        lw = st->tab.panpower[256 - c->mix.pan];
        rw = st->tab.panpower[c->mix.pan];
        shift = PANPOWER_SHIFT;
    }
    g[0] = static_cast<int32_t>((vol * lw) >> shift);
    g[1] = static_cast<int32_t>((vol * rw) >> shift);
}

// 8-bit points are scaled up to the 16-bit range by their gains.
inline int32_t widthscale(const chanstate *v) { return (v->mix.flags & TRS_SMP_16BIT) != 0 ? 1 : 256; }

// Adds one voice (a channel, or a copy of one fading out) to n frames at
// dest, with gains lg and rg. The reference form (LOOPS false) mixes run by
// run, boundary to boundary. The fast form also carries a forward loop no
// shorter than one step inside a single run to the end of the chunk: the
// same positions and frames without a run, a count and a division per pass.
// A position request, taken before the voice's runs.
inline void takejump(chanstate *c) {
    if (c->smp.jumppos != -1) {
        // Direction and boundaries stay: a request inside a backwards ping-pong
        // pass is mirrored at the loop start by the boundary rule below.
        c->smp.pos = c->smp.jumppos;
        c->smp.frac = 0;
        c->smp.jumppos = -1;
    }
}

// With jump false the caller has taken the request.
template <bool LOOPS, typename RUN>
void mixvoice(RUN run, chanstate *c, int32_t lg, int32_t rg, uint32_t n, int32_t *dest, bool jump = true) {
    if (jump) takejump(c);
    bool is16 = (c->mix.flags & TRS_SMP_16BIT) != 0;
    // Silent (volume 0, or muted): the position still advances exactly.
    bool silent = lg == 0 && rg == 0;
    // The check keeps points 0 up to the sample's loop end readable (that
    // end is the other boundary while a ping-pong loop plays backwards).
    int32_t top = (c->mix.flags & TRS_SMP_BACKWARDS) != 0 ? c->smp.loopstart : c->smp.loopend;
    uint32_t left = n;
    int32_t *d = dest;
    while (left != 0) {
        bool back = (c->mix.flags & TRS_SMP_BACKWARDS) != 0;
        uint64_t s = uint64_t{c->smp.step} << POS_STEPSHIFT;
        int64_t inc = back ? -static_cast<int64_t>(s) : static_cast<int64_t>(s);

        // Frames whose whole position lies before the boundary, counted exactly
        // on the full position.
        int64_t p = joinpos(c->smp.pos, c->smp.frac);
        int64_t bound = joinpos(c->smp.loopend, 0);
        bool inside = back ? p >= bound : p < bound;
        if (LOOPS && inside && !back && (c->mix.flags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == TRS_SMP_LOOP) {
            int64_t len = joinpos(c->smp.loopend, 0) - joinpos(c->smp.loopstart, 0);
            if (s != 0 && len >= static_cast<int64_t>(s)) {
                if (silent)
                    p = wrapped(p + inc * left, bound, len);
                else
                    run(c->ptr.data, is16, &p, inc, left, d, lg, rg, bound, len, top);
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
                run(c->ptr.data, is16, &p, inc, k, d, lg, rg, NOWRAP, 0, top);
            d += 2 * size_t{k};
            splitpos(c, p);
        }

        // Boundary test after every run, the empty and the last one included.
        bool atbound = back ? c->smp.pos < c->smp.loopend : c->smp.pos >= c->smp.loopend;
        if (!atbound) continue;
        if ((c->mix.flags & (TRS_SMP_LOOP | TRS_SMP_PINGPONG)) == 0) {
            c->mix.active = 0;  // an unlooped sample ran out: the rest of the chunk stays as it is
            return;
        }
        if (c->mix.flags & TRS_SMP_PINGPONG) {
            // Mirror at the boundary on the full fixed-point value and turn.
            splitpos(c, int64_t{c->smp.loopend} * 2 * (int64_t{1} << POS_FRACBITS) - p);
            c->mix.flags = static_cast<uint8_t>(c->mix.flags ^ TRS_SMP_BACKWARDS);
            int32_t t = c->smp.loopend;
            c->smp.loopend = c->smp.loopstart;
            c->smp.loopstart = t;
        } else {
            c->smp.pos -= c->smp.loopend - c->smp.loopstart;  // forward loop: the fraction carries over
        }
    }
}

// ---- The volume ramp: a stage before the runs, the same for every mixer
// path. A ramp's frame i (from 0) of R gets the gains from + floor(step *
// (i + 1) / 2^16), step = (to - from) * 2^16 / R truncated, worked out from
// the ramp's place alone, so that a chunk cut anywhere gives the same frames;
// each frame is the reference's frame with those gains, which every mixer
// path's ramp runs (mixrampfn) give bit for bit.

// The frames of one side's ramp from `from` to `to` (the rule set's R at
// most): all R for a voice rising from silence or falling to it (a note's
// start and cut, a tremor's phases: both sides at 0), as the tracker does; a
// change between sounding gains takes its share of R, the whole of it from a
// change of RAMPSPAN on, so that a small step (an envelope's or a slide's
// tick) is over in a few frames, a large one smooth. That is a frame per 64
// of the full gain 65280 at the 220 frames of 44100 frames per second, and
// the same time at any other rate.
constexpr uint32_t RAMPSPAN = 64 * 220;
inline uint32_t sidelength(bool silence, int32_t from, int32_t to, uint32_t R) {
    if (silence) return R;
    uint32_t d = static_cast<uint32_t>(to > from ? to - from : from - to);
    uint32_t k = (d * R + RAMPSPAN - 1) / RAMPSPAN;  // below 2^26: d < 2^16, R < 2^10
    return k < 1 ? 1 : k < R ? k : R;
}
// The whole ramp's frames: its longer side's.
inline uint32_t ramplength(const uint16_t from[2], const uint16_t to[2], uint32_t R) {
    bool silence = (from[0] | from[1]) == 0 || (to[0] | to[1]) == 0;
    uint32_t a = sidelength(silence, from[0], to[0], R), b = sidelength(silence, from[1], to[1], R);
    return a > b ? a : b;
}

struct ramp {
    int32_t from[2];
    int32_t to[2];
    uint32_t len[2];
    int32_t step[2];
    uint32_t done;  // frames of the ramp mixed before this run
};

// A ramp of R frames by the size of the change, or (whole not 0) over whole
// frames on both sides.
inline ramp rampof(const uint16_t from[2], const uint16_t to[2], uint32_t frames, uint32_t done,
                   uint32_t whole = 0) {
    ramp r;
    bool silence = (from[0] | from[1]) == 0 || (to[0] | to[1]) == 0;
    for (int k = 0; k < 2; k++) {
        r.from[k] = from[k];
        r.to[k] = to[k];
        r.len[k] = whole != 0 ? whole : sidelength(silence, from[k], to[k], frames);
        r.step[k] = static_cast<int32_t>((int64_t{to[k]} - from[k]) * 65536 / r.len[k]);
    }
    r.done = done;
    return r;
}

// The gain of the ramp's frame i: within from..to, so within 16 bits.
inline int32_t rampgain(const ramp &r, int k, uint32_t i) {
    if (i + 1 >= r.len[k]) return r.to[k];
    return r.from[k] + static_cast<int32_t>((int64_t{r.step[k]} * (int64_t{i} + 1)) >> 16);
}

// The reference run along a ramp, in the shape of the vector ones.
inline void plainrampref(const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t m, int32_t *d,
                         const rampline &r, uint32_t n, int64_t, int64_t, int32_t) {
    (is16 ? runrampref<width16> : runrampref<width8>)(pt, p, inc, m, d, r, n, NOWRAP, 0);
}

// The ramp's line as the runs take it: rampgain's gains, the step's products
// split at 2^16 so that every sum fits 32 bits (and 16-bit lanes).
inline rampline lineof(const ramp &r) {
    rampline l;
    for (int k = 0; k < 2; k++) {
        l.from[k] = static_cast<uint16_t>(r.from[k]);
        l.to[k] = static_cast<uint16_t>(r.to[k]);
        l.len[k] = static_cast<uint16_t>(r.len[k]);
        // A ramp of one frame is at its end at once (and its step does not fit).
        int32_t step = r.len[k] > 1 ? r.step[k] : 0;
        l.whole[k] = static_cast<int16_t>(step >> 16);  // floor
        l.part[k] = static_cast<uint16_t>(step & 0xFFFF);
    }
    return l;
}

// The most frames a ramp's run takes past the ramp's end (its places stay
// within 2^15).
constexpr uint32_t RAMP_WHOLE = 8192;

// Mixes m frames of a voice along a ramp through the ramp's run loops.
template <bool LOOPS, typename RAMPRUN>
void mixramp(RAMPRUN ramprun, chanstate *v, const ramp &r, uint32_t m, int32_t *dest) {
    // Nothing heard along the whole ramp: the position moves on as a silent voice's.
    bool heard = (r.from[0] | r.from[1] | r.step[0] | r.step[1]) != 0;
    const rampline line = lineof(r);
    const rampline *lp = &line;
    const uint32_t first = r.done + 1;  // the place of dest's frame on the line
    auto run = [ramprun, lp, first, dest](const uint8_t *pt, bool is16, int64_t *p, int64_t inc, uint32_t k,
                                          int32_t *d, int32_t, int32_t, int64_t wrapat, int64_t wraplen,
                                          int32_t top) {
        uint32_t n = first + static_cast<uint32_t>((d - dest) / 2);
        ramprun(pt, is16, p, inc, k, d, *lp, n, wrapat, wraplen, top);
    };
    mixvoice<LOOPS>(run, v, heard, 0, m, dest);
}

// The gains the channel mixed its last frame with.
inline void gainsnow(const chanramp *r, uint32_t R, uint16_t g[2]) {
    g[0] = r->rampto[0];
    g[1] = r->rampto[1];
    if (r->rampleft == 0) return;
    uint32_t done = r->ramplen - r->rampleft;
    g[0] = r->rampfrom[0];
    g[1] = r->rampfrom[1];
    if (done == 0) return;
    ramp line = rampof(r->rampfrom, r->rampto, R, 0, r->rampwhole ? r->ramplen : 0);
    g[0] = static_cast<uint16_t>(rampgain(line, 0, done - 1));
    g[1] = static_cast<uint16_t>(rampgain(line, 1, done - 1));
}

// The channel's voice as this chunk leaves it.
inline void keepvoice(chanramp *r, const chanstate *c) {
    r->lastdata = c->mix.active != 0 ? c->ptr.data : nullptr;
    r->lastpos = c->smp.pos;
    r->lastfrac = c->smp.frac;
    r->lastloopend = c->smp.loopend;
    r->lastloopstart = c->smp.loopstart;
    r->laststep = c->smp.step;
    r->lastflags = c->mix.flags;
}

// Adds one channel to n frames at dest, its gains stepping at once.
template <bool LOOPS, typename RUN>
void mixchannel(RUN run, const playstate *st, chanstate *c, uint32_t n, int32_t *dest) {
    takejump(c);
    int32_t g[2];
    channelgains(st, c, g);
    int32_t w = widthscale(c);
    mixvoice<LOOPS>(run, c, g[0] * w, g[1] * w, n, dest, false);
}

// One channel with the ramp of R frames. What the tick changed is seen at
// the chunk after it: new gains start a ramp from those of the last frame; a
// note started anew (a position request, another sample) or stopped fades the
// voice it replaces out over R frames from its last gains, beside the new one
// fading in from 0.
template <bool LOOPS, typename RUN, typename RAMPRUN>
void mixchannelramped(RUN run, RAMPRUN ramprun, const playstate *st, chanstate *c, chanramp *r, uint32_t R,
                      uint32_t n, int32_t *dest) {
    uint16_t to[2] = {0, 0};
    if (c->mix.active != 0) {
        int32_t g[2];
        channelgains(st, c, g);
        to[0] = static_cast<uint16_t>(g[0]);
        to[1] = static_cast<uint16_t>(g[1]);
    }
    uint16_t now[2] = {0, 0};
    bool sounded = r->lastdata != nullptr;
    if (sounded) gainsnow(r, R, now);
    bool restart = c->mix.active != 0 && sounded && (c->smp.jumppos != -1 || c->ptr.data != r->lastdata);
    bool stop = c->mix.active == 0 && sounded;
    if ((restart || stop) && (now[0] | now[1]) != 0) {
        voicecopy *t = &r->tail;
        t->smpdata = r->lastdata;
        t->loopend = r->lastloopend;
        t->loopstart = r->lastloopstart;
        t->pos = r->lastpos;
        t->frac = r->lastfrac;
        t->step = r->laststep;
        r->tailflags = r->lastflags;
        t->from[0] = now[0];
        t->from[1] = now[1];
        r->tailleft = static_cast<uint16_t>(R);
    }
    if (restart || stop) now[0] = now[1] = 0;
    if (restart || stop || to[0] != r->rampto[0] || to[1] != r->rampto[1]) {
        r->rampfrom[0] = now[0];
        r->rampfrom[1] = now[1];
        r->rampto[0] = to[0];
        r->rampto[1] = to[1];
        // A sounding voice's change that the rule set spreads over the tick
        // (the tracker's slow changes: envelopes, fades, slides) ramps until
        // the next tick begins; a note's start and cut and the quick changes
        // by the size of the change.
        bool whole = !restart && !stop && sounded && c->mix.tickramp != 0;
        r->rampwhole = whole;
        r->ramplen = static_cast<uint16_t>(whole ? ticklength(st) >> TICK_FRACBITS : ramplength(now, to, R));
        r->rampleft = now[0] == to[0] && now[1] == to[1] ? 0 : r->ramplen;
    }

    if (r->tailleft != 0) {
        uint32_t k = n < r->tailleft ? n : r->tailleft;
        const uint16_t zero[2] = {0, 0};
        // Mixed as a channel of its own (one mixing loop for both).
        voicecopy *t = &r->tail;
        chanstate v;
        v.ptr.data = t->smpdata;
        v.smp.loopend = t->loopend;
        v.smp.loopstart = t->loopstart;
        v.smp.jumppos = -1;
        v.smp.pos = t->pos;
        v.smp.frac = t->frac;
        v.smp.step = t->step;
        v.mix.flags = r->tailflags;
        v.mix.active = 1;
        mixramp<LOOPS>(ramprun, &v, rampof(t->from, zero, R, R - r->tailleft), k, dest);
        t->loopend = v.smp.loopend;
        t->loopstart = v.smp.loopstart;
        t->pos = v.smp.pos;
        t->frac = v.smp.frac;
        r->tailflags = v.mix.flags;
        r->tailleft = v.mix.active != 0 ? static_cast<uint16_t>(r->tailleft - k) : 0;
    }
    if (c->mix.active != 0) {
        uint32_t k = 0;
        if (r->rampleft != 0) {
            k = n < r->rampleft ? n : r->rampleft;
            uint32_t L = r->ramplen;
            // The fast form mixes the rest of the chunk in the same run, at
            // the gains the line ends on: one run's set-up, not two.
            uint32_t along = LOOPS && n <= RAMP_WHOLE ? n : k;
            mixramp<LOOPS>(ramprun, c,
                           rampof(r->rampfrom, r->rampto, R, L - r->rampleft, r->rampwhole ? L : 0), along,
                           dest);
            r->rampleft = static_cast<uint16_t>(r->rampleft - k);
            k = along;
        }
        int32_t w = widthscale(c);
        if (k < n && c->mix.active != 0)
            mixvoice<LOOPS>(run, c, r->rampto[0] * w, r->rampto[1] * w, n - k, dest + 2 * size_t{k});
    }
    if (c->mix.active == 0) {
        // Ended or stopped: the next note fades in from 0.
        r->rampto[0] = r->rampto[1] = 0;
        r->rampleft = 0;
    }
    keepvoice(r, c);
}

// The ramp's length for this chunk: the rule set's at the output rate, unless
// the host asked for the unramped mix.
inline uint32_t rampframes(const playstate *st) {
    return st->opt.noramp != 0 ? 0 : st->rules->rampframes * outrate(st) / BASE_RATE;
}
// An engine built without the ramp (TRS_NO_RAMP, as the small engine's
// footprint is measured) plays every module unramped.
#if !defined(TRS_NO_RAMP)
#define TRS_NO_RAMP 0
#endif

// The reference ramp run, which an engine without the ramp leaves out.
inline mixrampfn rampref() {
#if TRS_NO_RAMP
    return nullptr;
#else
    return plainrampref;
#endif
}

// Whether the ramped mix has anything of the channel to mix.
inline bool rampsounds(const chanstate &c, const chanramp &r) {
    return c.mix.active != 0 || r.lastdata != nullptr || r.tailleft != 0;
}

// Whether channel i has anything to mix: a sound, or, ramped, a voice
// fading out or one that just stopped.
inline bool channelsounds(const playstate *st, uint32_t i) {
    return st->chans[i].mix.active != 0 || (!TRS_NO_RAMP && rampsounds(st->chans[i], st->ramps[i]));
}

// Channel i into n frames at dest (added to), ramped where the rule set ramps.
template <bool LOOPS, typename RUN, typename RAMPRUN>
void mixone(RUN run, RAMPRUN ramprun, playstate *st, uint32_t i, uint32_t n, int32_t *dest) {
    uint32_t R = TRS_NO_RAMP ? 0 : rampframes(st);
    chanstate *c = &st->chans[i];
    if (R == 0) {
        if (c->mix.active != 0) mixchannel<LOOPS>(run, st, c, n, dest);
        return;
    }
#if !TRS_NO_RAMP
    if (rampsounds(*c, st->ramps[i])) mixchannelramped<LOOPS>(run, ramprun, st, c, &st->ramps[i], R, n, dest);
#else
    (void)ramprun;
#endif
}

// Every channel into n frames at dest (added to).
template <bool LOOPS, typename RUN, typename RAMPRUN>
void mixchannels(RUN run, RAMPRUN ramprun, playstate *st, uint32_t n, int32_t *dest) {
    uint32_t R = TRS_NO_RAMP ? 0 : rampframes(st);
    if (R == 0) {
        for (chanstate &c : st->chans)
            if (c.mix.active != 0) mixchannel<LOOPS>(run, st, &c, n, dest);
        return;
    }
#if !TRS_NO_RAMP
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++)
        if (rampsounds(st->chans[i], st->ramps[i]))
            mixchannelramped<LOOPS>(run, ramprun, st, &st->chans[i], &st->ramps[i], R, n, dest);
#endif
}

template <bool LOOPS>
int32_t *mixall(mixrunfn run, mixrampfn ramprun, playstate *st, uint32_t n, int32_t *dest) {
    memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
    mixchannels<LOOPS>(run, ramprun, st, n, dest);
    return dest + 2 * size_t{n};
}

}  // namespace

#endif
