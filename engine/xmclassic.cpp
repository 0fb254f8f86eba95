// The classic XM rule set: the rules earlier versions played, which stored
// files and hosts that sync to them keep.
#include "xmclassic.h"

extern "C" {

// Every tick starts from the lasting volume, panning and pitch.
void tickstartclassic(playstate *st) {
    for (uint32_t i = 0; i < st->hdr.channels; i++) {
        chanstate *ch = &st->chans[i];
        ch->curvol = ch->vol;
        ch->curpan = ch->pan;
        ch->curpitch = ch->pitch;
    }
}

// The module's header as it is.
void loadclassic(playstate *) {}

// A new order starts its pattern loops afresh.
void leaveorderclassic(playstate *st) {
    for (uint32_t i = 0; i < st->hdr.channels; i++) {
        st->chans[i].patloop.count = 0;
        st->chans[i].patloop.row = 0;
    }
    st->breakrow = 0;
}

// The exact tick, 2.5 / tempo seconds, to 1/256 frame: the rest carries. At
// 44100 frames per second rate * 640 / tempo is the same number.
uint32_t exactticklength(const playstate *st) {
#if TRS_RATES
    return outrate(st) * 640u / st->tempo;
#else
    return TICK_NUMERATOR / (st->tempo * 50u);
#endif
}

void slidepitchclassic(playstate *st, chanstate *ch, int32_t d) {
    ch->pitch = ch->curpitch = clamppitch(st, ch->pitch + d);
}

const ruleset xmclassicrules = xmclassic();

}  // extern "C"
