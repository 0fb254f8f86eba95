// Per-tick update of the faithful mode: the classic update, then the fine
// step (of the period the tracker's lookup plays), the fade held where the
// tracker does not fade, and the values that last past their effect:
// tremolo's volume until a volume command, tremor's silence until the volume
// changes, a glissando's note until the pitch moves.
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
    // A glissando's note plays on while no command moves the pitch: a slide
    // or a note changes the pitch, a modulation plays over it.
    if (ch->outheld) {
        if (ch->pitch != ch->outbase)
            ch->outheld = 0;
        else if (ch->curpitch == ch->pitch)
            ch->curpitch = ch->outpitch;
        else if (ch->curpitch != ch->outpitch)
            ch->outheld = 0;
    }
    updatechannel(st, ch);
    // Only an instrument with a volume envelope fades after its release; one
    // without is silenced by its volume instead.
    if (ch->instptr != nullptr && !hasvolumeenvelope(ch->instptr)) ch->fadevol = fade;
    // The tracker's linear lookup plays periods to a sixteenth of a semitone
    // (16 units here), a half rounded toward the lower tone.
    ch->step = finestep(st, linearmode(st) ? foldlinear((ch->curpitch + 8) & ~15) : ch->curpitch);
}
