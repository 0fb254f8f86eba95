// The reference chunks the tests hold mixchunk to: the same chunk loop over
// the plain run loops, or over any run loops given. Linked into the engine's
// test library (trsenginecore) only, never into what hosts link.
#include "mixchannel.h"

extern "C" int32_t *mixchunkref(playstate *st, uint32_t n, int32_t *dest) {
    return mixall<false>(plainrunref, rampref(), st, n, dest);
}

#if defined(TRS_MIXER_SSE2) || defined(TRS_MIXER_LANES) || defined(TRS_MIXER_SCALARRUNS)
int32_t *mixchunkvia(mixrunfn run, mixrampfn ramp, playstate *st, uint32_t n, int32_t *dest) {
    return mixall<true>(run, ramp, st, n, dest);
}
#endif
