// Note events (key off, envelope position, retriggers, note cut, note delay)
// and song flow (position jump, pattern break, pattern loop, pattern delay,
// speed and tempo, sync value). The flow commands only record what the
// sequencer does at its next row read.
#include "fx.h"

extern "C" {

// A handler that waits for tick t acts on the later ticks only; the tick 0 of
// a pattern-delay repeat counts as a later tick.
static bool laterattick(playstate *st, const chanstate *ch) {
    return !st->seq.newrow && st->seq.tick == ch->cmd.tick;
}

// ---- Kxx, E9x, ECx, EDx share one tick argument

void fxtick0(playstate *, chanstate *ch, const rowcell *c) { ch->cmd.tick = c->param; }

// ---- Kxx key off (K00 is the trigger's, on the row tick)

void keyofftick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    ch->vol.keyon = 0;
    // Without a volume envelope a released note has nothing to fade through.
    const trsinstr *r = ch->ptr.ins;
    if (r != nullptr && r->vlast == 0) ch->vol.fade = 0;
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

// Both envelopes to the row's position. Past the last point the classic
// envelope step rests there on its own; the faithful one reads the stop marks
// (bit 0 volume, bit 1 panning in env.stop): its tick count then runs past every
// point it could still reach, so a loop stops too. Without an instrument
// nothing has stopped: the mark is 0 already. With a gate of 0xFF the panning
// envelope moves only where the volume envelope has a sustain point, and
// keeps its mark otherwise.
void envposwalk(playstate *, chanstate *ch, const rowcell *c, uint8_t gate) {
    const trsinstr *ins = ch->ptr.ins;
    if (ins == nullptr) return;
    uint32_t t = c->param;
    uint8_t r = ch->env.stop & 2;
    if ((ins->vsustain & gate) != TRS_NOSAMPLE)
        r = envwalk(ins->ppoints, ins->plast, t, &ch->env.ppos, &ch->env.ptick) ? 2 : 0;
    ch->env.stop =
        static_cast<uint8_t>(r | envwalk(ins->vpoints, ins->vlast, t, &ch->env.vpos, &ch->env.vtick));
}

void envpos0(playstate *st, chanstate *ch, const rowcell *c) { envposwalk(st, ch, c, 0); }

// ---- Rxy multi retrigger

void multiretrig0(playstate *, chanstate *ch, const rowcell *c) {
    uint8_t p = c->param;
    if (p == 0) return;  // R00 keeps the settings and the running counter
    ch->retrig.interval = lodigit(p);
    ch->retrig.vol = hidigit(p);
    ch->retrig.count = 0;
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
    uint8_t k = ch->retrig.count;
    ch->retrig.count = static_cast<uint8_t>(k + 1);
    if (k != ch->retrig.interval) return;
    ch->retrig.count = 0;
    ch->smp.jumppos = 0;
    if (ch->retrig.vol == 0 || ch->retrig.vol == 8) return;  // volume not written
    int v = retrigvolume(ch->retrig.vol, ch->vol.base);
    ch->vol.base = ch->vol.cur = clampto(v, VOL_MAX);
}

// ---- E9x retrigger: the position only

void retrigtick(playstate *st, chanstate *ch) {
    if (ch->cmd.tick == 0 || st->seq.tick % ch->cmd.tick != 0) return;
    ch->smp.jumppos = 0;
}

// ---- ECx note cut: the channel stays active, silent

void notecuttick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    ch->vol.base = ch->vol.cur = 0;
}

// ---- EDx note delay: the trigger held the note back on the row tick

void notedelaytick(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    // As from a cell with only note and instrument, which keeps the volume
    // and panning the row set instead of the sample's defaults.
    rowcell c{};
    c.note = ch->cmd.note;
    c.ins = ch->cmd.ins;
    c.fx = 255;
    triggernote(st, ch, &c, true);
}

// ---- Bxx position jump, Dxx pattern break

// A jump or break moves on to another pattern even when a pattern loop's
// jump within this one came first on the row (the rules that keep a loop's
// jump apart mark it in loopjump; the others leave it 0).
void posjump0(playstate *st, chanstate *, const rowcell *c) {
    st->seq.nextorder = c->param;
    st->seq.nextrow = 0;
    st->seq.loopjump = 0;
}

void patbreak0(playstate *st, chanstate *, const rowcell *c) {
    // A jump set by a lower channel keeps its order and takes this row.
    if (st->seq.nextorder == TRS_NONE32 || st->seq.loopjump != 0) st->seq.nextorder = st->seq.order + 1;
    st->seq.loopjump = 0;
    // Two decimal digits, unchecked: DFF gives row 165.
    st->seq.nextrow = hidigit(c->param) * 10u + lodigit(c->param);
}

// ---- E6x pattern loop: counter and start row per channel

void patloop0(playstate *st, chanstate *ch, const rowcell *c) {
    uint8_t x = c->param;
    if (x == 0) {
        ch->patloop.row = static_cast<uint8_t>(st->seq.row);
        return;
    }
    ch->patloop.count = static_cast<uint8_t>(ch->patloop.count + 1);
    if (ch->patloop.count > x) {
        // Done: a later E6x without a new E60 loops back to the next row.
        ch->patloop.count = 0;
        ch->patloop.row = static_cast<uint8_t>(st->seq.row + 1);
        return;
    }
    st->seq.nextrow = ch->patloop.row;
    st->seq.nextorder = st->seq.order;
}

// ---- EEx pattern delay: the row lasts (x + 1) * speed ticks

void patdelay0(playstate *st, chanstate *, const rowcell *c) { st->seq.patdelay = c->param; }

// ---- Fxx speed (1..31) or tempo (32..255); F00 does nothing

void speedtempo0(playstate *st, chanstate *, const rowcell *c) {
    uint8_t p = c->param;
    if (p >= 32)
        st->seq.tempo = p;
    else if (p != 0)
        st->seq.speed = p;
}

// ---- Sxx, Wxx, EFx sync value for the host

void sync0(playstate *st, chanstate *ch, const rowcell *c) {
    st->seq.syncval = c->param;
#if TRS_CLOCK
    if (st->ev.ring != nullptr) syncevent(st, ch, c->param);  // every one, repeats too
#else
    (void)ch;
#endif
}

}  // extern "C"
