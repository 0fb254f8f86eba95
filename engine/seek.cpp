// Seeking by frame: the song plays from its start as a render would, every
// tick in full (sequencer, triggers, effects, envelopes), but nothing is
// mixed: each sounding channel's position moves over the tick's frames as
// the mixer moves a silent channel, loops and their turns included. The
// next frame rendered is then that frame of the uninterrupted render.
#include "clockloop.h"
#include "mixchannel.h"
#include "trsengine.h"

namespace {

// The mixer's own chunk loop, made silent: a volume of 0 takes the path that
// moves the position exactly and writes nothing, which no run is asked for.
void movechannels(playstate *st, uint32_t n) {
    auto norun = [](const uint8_t *, bool, int64_t *, int64_t, uint32_t, int32_t *, int32_t, int32_t, int64_t,
                    int64_t, int32_t) {};
    // The silent path steps its output pointer over the frames but never
    // writes: pieces of PIECE frames keep that pointer inside this buffer.
    // Positions do not depend on how the frames are sliced.
    constexpr uint32_t PIECE = 1024;
    int32_t unwritten[2 * PIECE];
#if !TRS_NO_RAMP
    if (rampframes(st) != 0) {
        // Ramped, the ramps and the voices fading out move too, as the mixer
        // moves them: the runs only step the position, no frame is added.
        auto step = [](const uint8_t *, bool, int64_t *p, int64_t inc, uint32_t m, int32_t *, int32_t,
                       int32_t, int64_t wrapat, int64_t wraplen, int32_t) {
            *p = wrapat == NOWRAP ? *p + inc * m : wrapped(*p + inc * m, wrapat, wraplen);
        };
        auto stepramp = [](const uint8_t *, bool, int64_t *p, int64_t inc, uint32_t m, int32_t *,
                           const rampline &, uint32_t, int64_t wrapat, int64_t wraplen, int32_t) {
            *p = wrapat == NOWRAP ? *p + inc * m : wrapped(*p + inc * m, wrapat, wraplen);
        };
        for (uint32_t left = n; left != 0;) {
            uint32_t k = left < PIECE ? left : PIECE;
            mixchannels<true>(step, stepramp, st, k, unwritten);
            left -= k;
        }
        return;
    }
#endif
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

}  // namespace

extern "C" int trs_seek_frame(trs_player *p, uint32_t order, uint64_t frame) {
    if (p == nullptr) return TRS_EINVAL;
    int r = trs_start(p, order);
    if (r != TRS_OK) return r;
    playstate *st = reinterpret_cast<playstate *>(p);
    void *ring = st->ev.ring;  // the frames passed over tell the host nothing
    st->ev.ring = nullptr;
    playframes(st, frame, [st](uint32_t k) { movechannels(st, k); });
    st->ev.ring = ring;
    for (chanstate &c : st->chans) c.started = 0;
    return TRS_OK;
}
