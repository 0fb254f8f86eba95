// Seeking by frame: the song plays from its start as a render would, every
// tick in full (sequencer, triggers, effects, envelopes), but nothing is
// mixed: each sounding channel's position moves over the tick's frames as
// the mixer moves a silent channel, loops and their turns included. The
// next frame rendered is then that frame of the uninterrupted render.
#include "clockloop.h"
#include "mixchannel.h"
#include "trsengine.h"

namespace {

// The silent path steps its output pointer over the frames but never writes:
// pieces of PIECE frames keep that pointer inside a buffer of that size.
// Positions do not depend on how the frames are sliced.
constexpr uint32_t PIECE = 1024;
// A seek this near the start takes the ramped mix all the way.
constexpr uint64_t NEAR = 16384;

// The mixer's own chunk loop, made silent: a volume of 0 takes the path that
// moves the position exactly and writes nothing, which no run is asked for.
// The ramps are left as they are.
void movepositions(playstate *st, uint32_t n) {
    auto norun = [](const uint8_t *, bool, int64_t *, int64_t, uint32_t, int32_t *, int32_t, int32_t, int64_t,
                    int64_t, int32_t) {};
    int32_t unwritten[2 * PIECE];
    for (chanstate &c : st->chans) {
        if (c.mix.active == 0) continue;
        uint16_t vol = c.mix.vol;
        c.mix.vol = 0;
        for (uint32_t left = n; left != 0 && c.mix.active != 0;) {
            uint32_t k = left < PIECE ? left : PIECE;
            mixchannel<true>(norun, st, &c, k, unwritten);
            left -= k;
        }
        c.mix.vol = vol;
    }
}

#if !TRS_NO_RAMP
// Ramped, the ramps and the voices fading out move too, as the mixer moves
// them: the runs only step the position, no frame is added.
void moveramped(playstate *st, uint32_t n) {
    auto step = [](const uint8_t *, bool, int64_t *p, int64_t inc, uint32_t m, int32_t *, int32_t, int32_t,
                   int64_t wrapat, int64_t wraplen, int32_t) {
        *p = wrapat == NOWRAP ? *p + inc * m : wrapped(*p + inc * m, wrapat, wraplen);
    };
    auto stepramp = [](const uint8_t *, bool, int64_t *p, int64_t inc, uint32_t m, int32_t *,
                       const rampline &, uint32_t, int64_t wrapat, int64_t wraplen, int32_t) {
        *p = wrapat == NOWRAP ? *p + inc * m : wrapped(*p + inc * m, wrapat, wraplen);
    };
    int32_t unwritten[2 * PIECE];
    for (uint32_t left = n; left != 0;) {
        uint32_t k = left < PIECE ? left : PIECE;
        mixchannels<true>(step, stepramp, st, k, unwritten);
        left -= k;
    }
}

// The ramps as a tick of at least the ramp's length leaves them: every ramp
// and every fade-out begun at its start or before has run out, so only the
// gains the tick mixes at and the voice it ends on remain.
void settleramps(playstate *st) {
    for (uint32_t i = 0; i < TRS_MAXCHANNELS; i++) {
        chanstate *c = &st->chans[i];
        chanramp *r = &st->ramps[i];
        r->rampleft = 0;
        r->tailleft = 0;
        r->rampto[0] = r->rampto[1] = 0;
        if (c->mix.active != 0) {
            int32_t g[2];
            channelgains(st, c, g);
            r->rampto[0] = static_cast<uint16_t>(g[0]);
            r->rampto[1] = static_cast<uint16_t>(g[1]);
        }
        keepvoice(r, c);
    }
}
#endif

// Plays up to `frame` without mixing. Ramped and not exact, the ramps are
// skipped until a few ticks before the target, then taken up from the state
// the last long tick left; false when no such tick came near enough.
bool walkto(playstate *st, uint64_t frame, bool exact) {
#if !TRS_NO_RAMP
    uint32_t R = rampframes(st);
    if (R != 0) {
        uint64_t done = 0;
        playframes(st, frame, [&](uint32_t k) {
            done += k;
            if (exact) return moveramped(st, k);
            movepositions(st, k);
            uint64_t left = frame - done;
            if (k >= R && left < k) {
                settleramps(st);
                exact = true;
            }
        });
        return exact || st->host.ended != 0;
    }
#else
    (void)exact;
#endif
    playframes(st, frame, [st](uint32_t k) { movepositions(st, k); });
    return true;
}

}  // namespace

extern "C" int trs_seek_frame(trs_player *p, uint32_t order, uint64_t frame) {
    if (p == nullptr) return TRS_EINVAL;
    int r = trs_start(p, order);
    if (r != TRS_OK) return r;
    playstate *st = reinterpret_cast<playstate *>(p);
    void *ring = st->ev.ring;  // the frames passed over tell the host nothing
    st->ev.ring = nullptr;
    if (!walkto(st, frame, frame <= NEAR)) {
        // Only ticks shorter than the ramp came before the target: every ramp, from the start.
        trs_start(p, order);
        walkto(st, frame, true);
    }
    st->ev.ring = ring;
    for (chanstate &c : st->chans) c.started = 0;
    return TRS_OK;
}
