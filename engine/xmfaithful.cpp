// The tracker-faithful XM rule set: the classic rule set's tables with the
// tracker's own handlers where it plays an effect differently, its trigger,
// and an update that takes the stages in the tracker's order (the fade before
// the volume is scaled) with its envelope rules and its fine step.
#include "xmfaithful.h"

extern "C" {

// A tick on which no command sets the volume is told by the mark (heldstage).
void tickstartfaithful(playstate *st) {
    for (uint32_t i = 0; i < st->hdr.channels; i++) {
        chanstate *ch = &st->chans[i];
        ch->vol.cur = FAITHFUL_VOL_UNSET;
        ch->pan.cur = ch->pan.base;
        ch->pitch.cur = ch->pitch.base;
    }
}

void loadfaithful(playstate *st) {
    // The tracker's periods, 1 (Amiga 0)..65535 in 16 bits, where the module keeps
    // its mode's whole range: the slides stop at 1 and 32000 on their own,
    // and a period past 32767 slides on and wraps (finestep and the effects
    // take any 32-bit pitch). Bounds a module narrows still hold.
    bool linear = linearmode(st);
    int32_t base = linear ? FAITHFUL_LINEAR_BASE : 0;
    if (st->hdr.minpitch == (linear ? TRS_LINEAR_MINPITCH : TRS_AMIGA_MINPITCH))
        st->hdr.minpitch = (linear ? FAITHFUL_MINPERIOD : FAITHFUL_AMIGA_MINPERIOD) - base;
    if (st->hdr.maxpitch == (linear ? TRS_LINEAR_MAXPITCH : TRS_AMIGA_MAXPITCH))
        st->hdr.maxpitch = FAITHFUL_PERIODWRAP - 4 - base;
    // The songs the tracker saved take its constant-power panning.
    st->mix.powerpan = (st->hdr.flags & TRS_FLAG_POWERPAN) != 0;
    buildpanpower(st->tab.panpower);
    buildghost(&st->tab.ghost);
    buildexptables(st);
}

// A whole number of frames per tick, as the tracker's replayer counts it:
// rate * 5 / 2 / tempo, rounded down (903 frames at 122 and 44100, not 903.69).
uint32_t wholeticklength(const playstate *st) {
    return (outrate(st) * 5u / 2u / st->seq.tempo) << TICK_FRACBITS;
}

// The tracker keeps every channel's loop count and start row across orders
// (a jump out of a loop and back finds it where it was); only the start row a
// loop left for the next pattern is used up by the move.
void leaveorderfaithful(playstate *st) { st->seq.breakrow = 0; }

}  // extern "C"

const rulefns<xmpool.nrow, xmpool.ntick> xmfns = fnsof<xmpool.nrow, xmpool.ntick>(xmpool);

extern "C" const ruleset xmfaithfulrules = compiled(xmfaithful(), xmpool, xmfns.row, xmfns.tick);
