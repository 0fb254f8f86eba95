// Render loop: fills the host's buffer tick by tick, running playtick at every
// tick boundary and handing the frames between boundaries to the mixer; at
// each row read it also sees whether a pass of the song has ended.
#include <string.h>

#include "internal.h"

namespace {

// Before a tick: whether a pattern loop is counting. It must be seen before
// the tick, since the row that ends a loop clears its counter on the very tick
// that reads it. A count left running in another order counts too: play
// comes back to it, and the rows between are not yet a repeat.
uint8_t loopcounting(playstate *st) {
    uint8_t any = 0;
    for (uint32_t i = 0; i < st->hdr.channels; i++) any |= st->chans[i].patloop.count;
    // One that play never takes again would hold the end off for ever: after
    // 65535 ticks of counting, rows read count as repeats again.
    uint32_t t = st->host.loopticks + 1u;
    t = any != 0 ? t - (t >> 16) : 0;  // held at 65535
    st->host.loopticks = static_cast<uint16_t>(t);
    return t - 1u < 0xFFFEu;
}

// The mixer for each output width.
inline int32_t *mixto(playstate *st, uint32_t n, int32_t *dest) { return mixchunk(st, n, dest); }
#if !TRS_SMALL_ENGINE
inline int16_t *mixto(playstate *st, uint32_t n, int16_t *dest) { return mixchunk16(st, n, dest); }
#endif

// Fills n frames of samples OUT, tick by tick.
template <typename OUT>
uint32_t renderto(playstate *st, uint32_t n, OUT *dest) {
    if (st == nullptr || st->host.playing == 0 || st->host.paused != 0) {
        // Stopped or paused: silence, and neither the tick clock nor the channels move.
        memset(dest, 0, size_t{n} * 2 * sizeof(OUT));
        return st != nullptr && st->host.playing != 0 ? n : 0;
    }
    st->loop.framesleft = n;
    while (st->loop.framesleft != 0) {
        playedrow last(st);
        bool tick = st->loop.tickrest < (1u << TICK_FRACBITS);
        if (tick) last.beforetick(st, n - st->loop.framesleft);
        if (tick && !steptick(st)) {
            // The last pass has ended on this row: it and what follows are not the song's.
            last.putback(st);
            st->host.playing = 0;
            st->host.ended = 1;
            memset(dest, 0, size_t{st->loop.framesleft} * 2 * sizeof(OUT));
            break;
        }
        if (tick) last.aftertick(st);
        uint32_t k = st->loop.tickrest >> TICK_FRACBITS;
        if (k > st->loop.framesleft) k = st->loop.framesleft;
        st->loop.tickrest -= k << TICK_FRACBITS;
        st->loop.framesleft -= k;
        clockadvance(st, k);
        if (k != 0) dest = mixto(st, k, dest);
    }
    uint32_t done = n - st->loop.framesleft;
    st->loop.framesleft = 0;
    st->host.frame += done;
    return done;
}

}  // namespace

extern "C" {

bool rowrepeats(playstate *st) {
    // order reaches ordnum (256 at most) through restart; rows stay below 256.
    if (st->seq.order > TRS_MAXORDERS || st->seq.row >= TRS_MAXROWS) return false;
    uint32_t key = st->seq.order * TRS_MAXROWS + st->seq.row;
    uint8_t bit = static_cast<uint8_t>(1u << (key & 7));
    // Rows read while a loop counts are not marked: read again once it is
    // over, they are still part of the pass.
    if (st->host.looping) return false;
    bool again = (st->seen[key >> 3] & bit) != 0;
    st->seen[key >> 3] = static_cast<uint8_t>(st->seen[key >> 3] | bit);
    return again;
}

void newpass(playstate *st) {
#if TRS_CLOCK
    st->clock.songpos = st->clock.loopframe;  // the clock goes back to where the repeat begins
#endif
    memset(st->seen, 0, sizeof st->seen);
    rowrepeats(st);  // marks the row that began it
}

bool steptick(playstate *st) {
    st->host.looping = loopcounting(st);
    playtick(st);
    if (st->seq.newrow != 0 && rowrepeats(st)) {
        if (st->host.repeat == 0) return false;
        if (st->host.repeat > 0) st->host.repeat--;
        newpass(st);
    }
    // Taken after the tick so that a tempo read on this row governs it;
    // the sub-frame rest stays in loop.tickrest and accumulates.
    st->loop.tickrest += ticklength(st);
    return true;
}

uint32_t renderframes(playstate *st, uint32_t n, int32_t *dest) { return renderto(st, n, dest); }

#if !TRS_SMALL_ENGINE
uint32_t renderframes16(playstate *st, uint32_t n, int16_t *dest) { return renderto(st, n, dest); }
#endif

}  // extern "C"
