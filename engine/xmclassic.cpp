// The classic XM rule set: the rules earlier versions played, which stored
// files and hosts that sync to them keep.
#include "xmclassic.h"
#include "xmfaithful.h"  // the handler list both XM rule sets index

extern "C" {

// Every tick starts from the lasting volume, panning and pitch.
void tickstartclassic(playstate *st) {
    for (uint32_t i = 0; i < st->hdr.channels; i++) {
        chanstate *ch = &st->chans[i];
        ch->vol.cur = ch->vol.base;
        ch->pan.cur = ch->pan.base;
        ch->pitch.cur = ch->pitch.base;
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
    st->seq.breakrow = 0;
}

// The exact tick, 2.5 / tempo seconds, to 1/256 frame: the rest carries. At
// 44100 frames per second rate * 640 / tempo is the same number.
uint32_t exactticklength(const playstate *st) {
#if TRS_RATES
    return outrate(st) * 640u / st->seq.tempo;
#else
    return TICK_NUMERATOR / (st->seq.tempo * 50u);
#endif
}

void slidepitchclassic(playstate *st, chanstate *ch, int32_t d) {
    ch->pitch.base = ch->pitch.cur = clamppitch(st, ch->pitch.base + d);
}

const ruleset xmclassicrules = compiled(xmclassic(), xmpool, xmfns.row, xmfns.tick);

}  // extern "C"
