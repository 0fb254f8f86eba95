// Per-tick update of the faithful mode: the classic update, with the fade of
// a released note lowered before the tick is scaled by it, then the fine step,
// and tremor's silence kept until the volume changes.
#include "internal.h"

extern "C" void updatefaithful(playstate *st, chanstate *ch) {
    if (ch->tremormute) {
        if (ch->vol != ch->tremorvol)
            ch->tremormute = 0;
        else
            ch->curvol = 0;
    }
    // The tracker fades first, so the tick of a release already sounds lower.
    const trsinstr *r = ch->instptr;
    if (r != nullptr && ch->keyon == 0)
        ch->fadevol = ch->fadevol > r->fadeout ? static_cast<uint16_t>(ch->fadevol - r->fadeout) : 0;
    uint16_t fade = ch->fadevol;
    updatechannel(st, ch);
    ch->fadevol = fade;
    ch->step = finestep(st, ch->curpitch);
}
