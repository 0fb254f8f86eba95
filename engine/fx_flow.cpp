// Note events (key off, envelope position, retriggers, note cut, note delay)
// and song flow (position jump, pattern break, pattern loop, pattern delay,
// speed and tempo, sync value). The flow commands only record what the
// sequencer does at its next row read.
#include "fx.h"

extern "C" {

// A handler that waits for tick t acts on the later ticks only; the tick 0 of
// a pattern-delay repeat counts as a later tick.
static bool laterattick(playstate *st, const chanstate *ch) {
    return !st->newrow && st->tick == ch->fxtick;
}

// ---- Kxx, E9x, ECx, EDx share one tick argument

void fxtick0(playstate *st, chanstate *ch) { ch->fxtick = st->cellparam; }

// ---- Kxx key off (K00 is the trigger's, on the row tick)

void keyofftick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    ch->keyon = 0;
    // The tracker's release lets a stopped envelope reach its last point
    // again (only the faithful envelope step reads the mark).
    ch->envstop = 0;
    const trsinstr *r = ch->instptr;
    if (r == nullptr) return;
    if (st->faithful) {
        // Without a volume envelope the tracker silences through the volume.
        if (!hasvolumeenvelope(r)) ch->vol = ch->curvol = 0;
    } else if (r->vlast == 0) {
        // Without a volume envelope a released note has nothing to fade through.
        ch->fadevol = 0;
    }
}

// ---- Lxx set envelope position

// Point index and tick within its segment that lie t ticks from the start;
// past the last point the envelope rests on it. True when t lies beyond the
// last point: the walk reaches it with ticks to spare.
bool envwalk(const envpoint *pts, uint8_t last, uint32_t t, uint32_t *pos, uint16_t *tk) {
    uint32_t i = 0;
    while (i < last && t >= pts[i].delta) {
        t -= pts[i].delta;
        i++;
    }
    *pos = i;
    *tk = static_cast<uint16_t>(i == last ? 0 : t);
    return i == last && t != 0;
}

void envpos0(playstate *st, chanstate *ch) {
    const trsinstr *ins = ch->instptr;
    if (ins == nullptr) return;
    bool vpast = envwalk(ins->vpoints, ins->vlast, st->cellparam, &ch->venvpos, &ch->venvtick);
    bool ppast = envwalk(ins->ppoints, ins->plast, st->cellparam, &ch->penvpos, &ch->penvtick);
    // A position past an envelope's last point stops it there, loop and all,
    // as the tracker's tick count then runs past every point it could still
    // reach; only the faithful mode's envelope step reads the mark.
    ch->envstop = static_cast<uint8_t>((vpast ? 1 : 0) | (ppast ? 2 : 0));
}

// ---- Rxy multi retrigger

void multiretrig0(playstate *st, chanstate *ch) {
    uint8_t p = st->cellparam;
    if (p == 0) return;  // R00 keeps the settings and the running counter
    ch->retrigint = lodigit(p);
    ch->retrigvol = hidigit(p);
    ch->retrigcount = 0;
}

// Volume after a multi retrigger by code x, before it is held within 0..64:
// v times a sixteenth-step factor, floored, plus a step. Codes 0 and 8 keep it,
// 1..5 take 1, 2, 4, 8, 16 away and 9..13 add them; 6 is 5/8 (the same as
// (v + v / 4) / 2 for every v >= 0), 7 one half, 14 three halves, 15 double.
int retrigvolume(uint8_t x, int v) {
    static const uint8_t times16[16] = {16, 16, 16, 16, 16, 16, 10, 8, 16, 16, 16, 16, 16, 16, 24, 32};
    static const int8_t plus[16] = {0, -1, -2, -4, -8, -16, 0, 0, 0, 1, 2, 4, 8, 16, 0, 0};
    return ((v * times16[x & 15]) >> 4) + plus[x & 15];
}

void multiretrigtick(playstate *, chanstate *ch) {
    // The count before the advance is compared, so restarts come every y + 1 ticks.
    uint8_t k = ch->retrigcount;
    ch->retrigcount = static_cast<uint8_t>(k + 1);
    if (k != ch->retrigint) return;
    ch->retrigcount = 0;
    ch->jumppos = 0;
    if (ch->retrigvol == 0 || ch->retrigvol == 8) return;  // volume not written
    int v = retrigvolume(ch->retrigvol, ch->vol);
    ch->vol = ch->curvol = clampto(v, VOL_MAX);
}

// ---- E9x retrigger: the position only

void retrigtick(playstate *st, chanstate *ch) {
    if (ch->fxtick == 0 || st->tick % ch->fxtick != 0) return;
    if (!st->faithful) {
        ch->jumppos = 0;
        return;
    }
    // The faithful mode restarts the instrument with the note on the later
    // ticks (envelopes, fade, key on; the volume stays).
    if (st->newrow) return;
    restartnote(st, ch);
    if (ch->instptr == nullptr) return;
    ch->keyon = 1;
    restartenvelopes(ch);
}

// ---- ECx note cut: the channel stays active, silent

void notecuttick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    ch->vol = ch->curvol = 0;
}

// ---- EDx note delay: the trigger held the note back on the row tick

void notedelaytick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    // As from a cell with only note and instrument; retrig keeps the volume
    // and panning the row set instead of the sample's defaults.
    st->retrig = 1;
    st->cellnote = ch->lastnote;
    st->cellins = ch->instnum;
    st->cellfx = 255;
    st->cellvol = 0;
    triggernote(st, ch);
}

// ---- Bxx position jump, Dxx pattern break

void posjump0(playstate *st, chanstate *) {
    st->nextorder = st->cellparam;
    st->nextrow = 0;
}

void patbreak0(playstate *st, chanstate *) {
    // A jump set by a lower channel keeps its order and takes this row.
    if (st->nextorder == TRS_NONE32) st->nextorder = st->order + 1;
    // Two decimal digits, unchecked: DFF gives row 165.
    st->nextrow = hidigit(st->cellparam) * 10u + lodigit(st->cellparam);
}

// ---- E6x pattern loop: counter and start row per channel

void patloop0(playstate *st, chanstate *ch) {
    uint8_t x = st->cellparam;
    if (x == 0) {
        ch->looprow = static_cast<uint8_t>(st->row);
        return;
    }
    if (!st->faithful) {
        ch->loopcount = static_cast<uint8_t>(ch->loopcount + 1);
        if (ch->loopcount > x) {
            // Done: a later E6x without a new E60 loops back to the next row.
            ch->loopcount = 0;
            ch->looprow = static_cast<uint8_t>(st->row + 1);
            return;
        }
    } else if (ch->loopcount == 0) {
        ch->loopcount = x;  // the faithful mode counts the jumps left down
    } else {
        ch->loopcount--;
        if (ch->loopcount == 0) return;  // done; the start row stays for a later E6x
    }
    st->nextrow = ch->looprow;
    st->nextorder = st->order;
    // The faithful mode's jump back also leaves its row as the start of the
    // next pattern, should this one run out before another break names a row.
    if (st->faithful) st->breakrow = ch->looprow;
}

// ---- EEx pattern delay: the row lasts (x + 1) * speed ticks

void patdelay0(playstate *st, chanstate *) { st->patdelay = st->cellparam; }

// ---- Fxx speed (1..31) or tempo (32..255); F00 does nothing

void speedtempo0(playstate *st, chanstate *) {
    uint8_t p = st->cellparam;
    if (p >= 32)
        st->tempo = p;
    else if (p != 0)
        st->speed = p;
}

// ---- Sxx, Wxx, EFx sync value for the host

void sync0(playstate *st, chanstate *) { st->syncval = st->cellparam; }

}  // extern "C"
