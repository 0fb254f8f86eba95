// The render loop as the song clock's calls run it: seeking by frame and
// stems play the song's ticks exactly as renderframes does, with something
// of their own in place of the mixer.
#ifndef TRS_ENGINE_CLOCKLOOP_H
#define TRS_ENGINE_CLOCKLOOP_H

#include "internal.h"

// Up to n frames tick by tick, as renderframes plays them (the same ticks, the
// same events), handing each stretch of k frames between boundaries to
// move(k) in place of the mixer; st->host.frame is kept as it goes. Returns the
// song's frames, fewer when it ends.
template <typename MOVE>
uint64_t playframes(playstate *st, uint64_t n, MOVE move) {
    uint64_t done = 0;
    while (done < n) {
        playedrow last(st);
        bool tick = st->loop.tickrest < (1u << TICK_FRACBITS);
        if (tick) last.beforetick(st, 0);
        if (tick && !steptick(st)) {
            last.putback(st);
            st->host.playing = 0;
            st->host.ended = 1;
            break;
        }
        if (tick) last.aftertick(st);
        uint32_t k = st->loop.tickrest >> TICK_FRACBITS;
        if (k > n - done) k = static_cast<uint32_t>(n - done);
        st->loop.tickrest -= k << TICK_FRACBITS;
        done += k;
        st->host.frame += k;
        clockadvance(st, k);
        if (k != 0) move(k);
    }
    return done;
}

#endif
