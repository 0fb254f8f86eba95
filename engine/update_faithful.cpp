// Per-tick update of the faithful mode: the classic update, then the fine
// step (of the period the tracker's lookup plays), the fade held where the
// tracker does not fade, and the volumes that last past their effect:
// tremolo's until a volume command, tremor's silence until the volume changes.
#include "internal.h"

extern "C" void updatefaithful(playstate *st, chanstate *ch) {
    uint16_t fade = ch->fadevol;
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
    updatechannel(st, ch);
    // Only an instrument with a volume envelope fades after its release; one
    // without is silenced by its volume instead.
    if (ch->instptr != nullptr && !hasvolumeenvelope(ch->instptr)) ch->fadevol = fade;
    ch->step = finestep(st, linearmode(st) ? foldlinear(ch->curpitch) : ch->curpitch);
}
