// Render loop: fills the host's buffer tick by tick, running playtick at every
// tick boundary and handing the frames between boundaries to the mixer.
#include <string.h>

#include "internal.h"

extern "C" void renderframes(playstate *st, uint32_t n, int32_t *dest) {
    if (st == nullptr || st->playing == 0) {
        // Stopped: silence, and neither the tick clock nor the channels move.
        memset(dest, 0, size_t{n} * 2 * sizeof(int32_t));
        return;
    }
    st->framesleft = n;
    while (st->framesleft != 0) {
        if (st->tickrest < (1u << TICK_FRACBITS)) {
            playtick(st);
            // Taken after the tick so that a tempo read on this row governs it;
            // the sub-frame rest stays in tickrest and accumulates.
            st->tickrest += TICK_NUMERATOR / (st->tempo * 50u);
        }
        uint32_t k = st->tickrest >> TICK_FRACBITS;
        if (k > st->framesleft) k = st->framesleft;
        st->tickrest -= k << TICK_FRACBITS;
        st->framesleft -= k;
        if (k != 0) dest = mixchunk(st, k, dest);
    }
}
