// Per-tick update of the faithful mode: the classic update, then the fine
// step, and the fade held where the tracker does not fade.
#include "internal.h"

extern "C" void updatefaithful(playstate *st, chanstate *ch) {
    uint16_t fade = ch->fadevol;
    updatechannel(st, ch);
    // Only an instrument with a volume envelope fades after its release; one
    // without is silenced by its volume instead.
    if (ch->instptr != nullptr && !hasvolumeenvelope(ch->instptr)) ch->fadevol = fade;
    ch->step = finestep(st, ch->curpitch);
}
