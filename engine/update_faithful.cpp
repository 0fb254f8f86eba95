// Per-tick update of the faithful mode: the classic update, with the fade of
// a released note lowered before the tick is scaled by it, then the fine step
// (of the period the tracker's lookup plays), and the volumes that last past
// their effect: tremolo's until a volume command, tremor's silence until the
// volume changes.
#include "internal.h"

extern "C" void updatefaithful(playstate *st, chanstate *ch) {
    // A tick on which no command set the volume plays what tremolo left, or
    // the lasting volume; any other volume ends tremolo's.
    if (ch->curvol == FAITHFUL_VOL_UNSET)
        ch->curvol = ch->tremolohold ? ch->tremolovol : ch->vol;
    else if (ch->curvol != ch->tremolovol)
        ch->tremolohold = 0;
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
    ch->step = finestep(st, linearmode(st) ? foldlinear(ch->curpitch) : ch->curpitch);
}
