// The Scream Tracker 3 rule set: its periods from the sample's C-4 rate, its
// row tick (the shared parameter memory, the trigger, the volume byte, then
// the command) and its update (the volume scaled by the global one, the
// tracker's period to the mixer's step), with its tables of handlers.
#include "faithful.h"
#include "s3mrules.h"
#include "stages.h"
#include "xmclassic.h"

extern "C" {

int32_t s3mperiod(uint32_t note, uint32_t c2spd) {
    // The octave-0 periods; each octave halves them, rounded once at the end
    // as both reference players do (the tracker's own notes say it truncates
    // the table entry first, which plays up to a third of a semitone sharp).
    static const uint16_t octave0[12] = {1712, 1616, 1524, 1440, 1356, 1280,
                                         1208, 1140, 1076, 1016, 960,  907};
    uint32_t period = 8363u * 16u * octave0[note % 12] / (c2spd << (note / 12));
    // Held below 32768, as a slide is: a low rate's deep notes all play at the limit.
    return static_cast<int32_t>(period > S3M_MAXPERIOD ? S3M_MAXPERIOD : period);
}

void s3mslide(playstate *st, chanstate *ch, int32_t d) {
    // No note, or one slid to its end: nothing to slide (nor a rate to slide it by).
    if (ch->pitch.base == 0) return;
    int32_t p = ch->pitch.base + d;
    if (st->hdr.flags & TRS_FLAG_S3MAMIGALIMITS) {
        if (p < S3M_AMIGAMIN) p = S3M_AMIGAMIN;
        if (p > S3M_AMIGAMAX) p = S3M_AMIGAMAX;
    }
    if (p > S3M_MAXPERIOD) p = S3M_MAXPERIOD;
    if (p <= 0) {
        // Slid up to period 0: the note stops.
        p = 0;
        ch->mix.active = 0;
    }
    ch->pitch.base = ch->pitch.cur = p;
}

void s3msetvol(chanstate *ch, uint8_t vol) {
    // 0x10 + volume; any other byte (an image holds any) sets nothing, and 0x51..0x5F hold 64.
    if (vol < 0x10 || vol > 0x5F) return;
    ch->vol.base = ch->vol.cur = static_cast<uint8_t>(vol > 0x50 ? VOL_MAX : vol - 0x10);
}

void s3mrestart(playstate *, chanstate *ch, int32_t start) {
    if (ch->ptr.data == nullptr) return;
    ch->mix.active = 1;
    if (start >= ch->smp.loopend) {
        // Past the end: a looped sample goes on inside its loop, another stops.
        if ((ch->mix.flags & TRS_SMP_LOOP) && ch->smp.loopend > ch->smp.loopstart)
            start = ch->smp.loopstart + (start - ch->smp.loopstart) % (ch->smp.loopend - ch->smp.loopstart);
        else
            ch->mix.active = 0;
    }
    ch->smp.jumppos = start;
}

void s3mtrigger(playstate *st, chanstate *ch, uint8_t note, uint8_t ins, bool toneporta, int32_t offset) {
    const trsheader &h = st->hdr;
    // An instrument byte sets its sample's default volume, note or not;
    // beside a tone portamento the old sample plays on. One without sample
    // data (empty, AdLib) is passed over: the note plays the channel's sample.
    if (ins >= 1 && ins <= h.insnum && sampleheader(st->insaddr[ins - 1], 0)->loopend != 0) {
        ch->vol.base = ch->vol.cur = sampleheader(st->insaddr[ins - 1], 0)->defvol;
        ch->cmd.ins = ins;
    }
    if (note == TRS_NOTE_KEYOFF) {  // ^^: the note is cut
        ch->mix.active = 0;
        ch->s3m.cut = 1;
        return;
    }
    if (note == 0 || note > TRS_NOTES || ch->cmd.ins == 0) return;
    const uint32_t n = note - 1u;
    const trsinstr *r = st->insaddr[ch->cmd.ins - 1];
    if (toneporta && ch->ptr.data != nullptr) {
        ch->tone.target = s3mperiod(n, ch->s3m.c2spd);
        return;
    }
    startsample(st, ch, r, sampleheader(r, 0), true);
    ch->s3m.c2spd = r->c2spd;
    ch->s3m.note = static_cast<uint8_t>(n);
    ch->cmd.note = note;  // the note hosts see (trs_get_channel, the note events); these rules read s3m.note
    ch->pitch.base = ch->pitch.cur = ch->tone.target = s3mperiod(n, r->c2spd);
    ch->s3m.cut = 0;
    if (!(ch->vib.wave & 4)) ch->vib.pos = 0;
    if (!(ch->trem.wave & 4)) ch->trem.pos = 0;
    ch->retrig.count = 0;
    ch->tremor.count = 0;
    s3mrestart(st, ch, offset);
}

}  // extern "C"

namespace {

// The S command of an effect number that carries one, 0 for the others.
uint8_t ssub(uint8_t fx) {
    static const uint8_t subs[16] = {0x0, 0x0, 0x0, 0x1, 0x3, 0x2, 0xB, 0x4, 0x8, 0, 0, 0, 0xC, 0xD, 0xE, 0};
    return fx >= TRS_FX_E && fx <= TRS_MAXEFFECT ? subs[fx - TRS_FX_E] : 0;
}

// The commands that take the memory for a parameter of 0.
bool usesmemory(uint8_t fx) {
    switch (fx) {
    case TRS_FX_VOLSLIDE:
    case TRS_FX_PORTADOWN:
    case TRS_FX_PORTAUP:
    case TRS_FX_TREMOR:
    case TRS_S3M_ARPEGGIOMEM:
    case TRS_FX_VIBRATOVOL:
    case TRS_FX_TONEPORTAVOL:
    case TRS_FX_MULTIRETRIG:
    case TRS_FX_TREMOLO: return true;
    default: return false;
    }
}

// The point a note starts at: Oxx's (its own memory for O00); a note without
// instrument byte starts where the last note started, an instrument byte
// alone starts the next note from 0.
int32_t notestart(chanstate *ch, const rowcell *c) {
    int32_t start = 0;
    if (c->fx == TRS_FX_OFFSET) {
        if (c->param != 0) ch->kept.offset = c->param;
        start = ch->kept.offset * 256;
    } else if (c->ins == 0) {
        start = ch->s3m.offset;
    }
    if ((c->note != 0 && c->note != TRS_NOTE_KEYOFF) || c->ins != 0) ch->s3m.offset = start;
    return start;
}

}  // namespace

extern "C" {

void s3mrow(playstate *st, chanstate *ch, rowcell *c) {
    // Every non-zero parameter enters the memory, an S command's as the whole byte.
    uint8_t whole = c->fx == TRS_FX_SETPAN ? 0 : c->param;
    if (ssub(c->fx) != 0 || c->fx == TRS_S3M_SFILTER)
        whole = static_cast<uint8_t>(ssub(c->fx) << 4 | c->param);
    if (c->fx == TRS_S3M_TICKDELAY) whole = static_cast<uint8_t>(0x60 | c->param);
    if (whole != 0) ch->s3m.mem = whole;
    rowcell e = *c;
    if (e.param == 0 && usesmemory(e.fx)) e.param = ch->s3m.mem;
    if (e.fx == TRS_S3M_ARPEGGIOMEM) e.fx = TRS_FX_ARPEGGIO;

    const bool toneporta = e.fx == TRS_FX_TONEPORTA || e.fx == TRS_FX_TONEPORTAVOL;
    if (e.fx == TRS_S3M_SDELAY && e.param != 0) {
        // The cell waits for its tick.
        ch->s3m.delaynote = e.note;
        ch->s3m.delayins = e.ins;
        ch->s3m.delayvol = e.vol;
    } else {
        int32_t start = notestart(ch, &e);
        s3mtrigger(st, ch, e.note, e.ins, toneporta, start);
        s3msetvol(ch, e.vol);
    }
    // A portamento after an arpeggio slides from the arpeggio's last note.
    if ((e.fx == TRS_FX_PORTAUP || e.fx == TRS_FX_PORTADOWN) && ch->s3m.arplast)
        ch->pitch.base = ch->pitch.cur = ch->s3m.arpperiod;
    // No command: an arpeggio of 0, or a number past the tables (any byte may stand there).
    if ((e.fx == TRS_FX_ARPEGGIO && e.param == 0) || e.fx > TRS_MAXEFFECT) return;
    ch->cmd.fx = e.fx;
    fxrow(st->rules, e.fx)(st, ch, &e);
}

void s3mvolstage(playstate *st, chanstate *ch) {
    // 0..64 to the mixer's 128 = full, through the host's and the song's volumes.
    uint32_t a = (uint32_t{ch->vol.cur} * st->mix.master >> MASTERVOL_FRACBITS) & 0xFF;
    ch->vol.out = static_cast<uint8_t>(a * st->mix.global >> (GLOBALVOL_FRACBITS - 1));
}

void s3mstepstage(playstate *st, chanstate *ch) {
    int32_t p = ch->pitch.cur;
    if (p <= 0) {
        ch->smp.step = 0;
        return;
    }
    if (p < S3M_MINOUTPERIOD) p = S3M_MINOUTPERIOD;
    // Our Amiga periods count quarters of the tracker's.
    ch->smp.step = finestep(st, 4 * p);
}

void s3mloop0(playstate *st, chanstate *, const rowcell *c) {
    // One loop for the whole song, whichever channel sets or ends it: kept in
    // the first channel's fields, which a change of order clears.
    chanstate *g = &st->chans[0];
    if (c->param == 0) {
        g->patloop.row = static_cast<uint8_t>(st->seq.row);
        return;
    }
    if (g->patloop.count == 0) {
        g->patloop.count = c->param;
    } else if (--g->patloop.count == 0) {
        // Done: the next loop starts after this row.
        g->patloop.row = static_cast<uint8_t>(st->seq.row + 1);
        return;
    }
    st->seq.nextorder = st->seq.order;
    st->seq.nextrow = g->patloop.row;
}

// A tick delay (S6x) lengthens each pass of its row: the pass's last tick
// plays that many times more. Kept in the first channel's fields, which a
// start clears. Then each channel's tick values from its lasting ones.
void tickstarts3m(playstate *st) {
    chanstate *g = &st->chans[0];
    if (g->s3m.tickdelay != 0 && st->seq.tick + 1u == st->seq.speed) {
        if (g->s3m.ticktaken < g->s3m.tickdelay) {
            st->seq.tick--;  // the coming tick is the last one again
            g->s3m.ticktaken++;
        } else {
            g->s3m.ticktaken = 0;
            if (st->seq.patdelay == 0) g->s3m.tickdelay = 0;  // a row delay's repeats take it again
        }
    }
    tickstartclassic(st);
}

void s3mtickdelay0(playstate *st, chanstate *, const rowcell *c) {
    // The tick delays of a row add up, as the peers play them.
    chanstate *g = &st->chans[0];
    const uint32_t d = uint32_t{g->s3m.tickdelay} + c->param;
    g->s3m.tickdelay = static_cast<uint8_t>(d > 255 ? 255 : d);
}

// After a row's commands: whether the row played an arpeggio, which the
// portamento of the next row (and only of the next) starts from; and, where
// the song asks for the tracker's volume-0 optimisation, a looped note whose
// volume has stayed 0 for more than two rows stops.
void s3mrowstage(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) return;
    ch->s3m.arplast = ch->cmd.fx == TRS_FX_ARPEGGIO;
    if (!(st->hdr.flags & TRS_FLAG_S3MVOL0OPT)) return;
    if (ch->vol.base != 0 || !ch->mix.active || !(ch->mix.flags & TRS_SMP_LOOP)) {
        ch->s3m.vol0rows = 0;
    } else if (++ch->s3m.vol0rows > 2) {
        ch->mix.active = 0;
        ch->s3m.vol0rows = 0;
    }
}

void updates3m(playstate *st, chanstate *ch) {
    updatestages<s3mrowstage, s3mvolstage, mixvaluestage, s3mstepstage>(st, ch);
}

void loads3m(playstate *st) {
    st->mix.powerpan = 0;  // linear panning, centred on 128 (panfull)
}

}  // extern "C"

namespace {

constexpr ruledraft s3mset() {
    // The classic record for what this one takes as it is (a change of order
    // forgets the pattern loop and the break row, as the tracker does); every
    // command table entry replaced.
    ruledraft r = xmclassic();
    for (int i = 0; i < FX_EFFECTS; i++) {
        r.tick0[i] = FN(fxnone);
        r.pertick[i] = FN(ticknone);
    }
    for (int i = 0; i < VC_COMMANDS; i++) {
        r.voltick0[i] = FN(fxnone);  // the row tick sets the volume byte itself
        r.volpertick[i] = FN(ticknone);
    }
    r.tick0[TRS_S3M_SPEED] = FN(s3mspeed0);          // Axx 1..31; Txx
    r.tick0[TRS_S3M_SPEEDHIGH] = FN(s3mspeedhigh0);  // Axx 32..255
    r.tick0[TRS_FX_POSJUMP] = FN(posjump0);          // Bxx
    r.tick0[TRS_FX_PATBREAK] = FN(patbreak0);        // Cxx
    r.tick0[TRS_FX_VOLSLIDE] = FN(s3mvolslide0);     // Dxy
    r.pertick[TRS_FX_VOLSLIDE] = FN(s3mvolslidetick);
    r.tick0[TRS_FX_PORTADOWN] = FN(s3mportadown0);  // Exx
    r.pertick[TRS_FX_PORTADOWN] = FN(s3mportatick);
    r.tick0[TRS_FX_PORTAUP] = FN(s3mportaup0);  // Fxx
    r.pertick[TRS_FX_PORTAUP] = FN(s3mportatick);
    r.tick0[TRS_FX_TONEPORTA] = FN(s3mtoneporta0);  // Gxx
    r.pertick[TRS_FX_TONEPORTA] = FN(s3mtoneportatick);
    r.tick0[TRS_FX_VIBRATO] = FN(s3mvibrato0);  // Hxy
    r.pertick[TRS_FX_VIBRATO] = FN(s3mvibratotick);
    r.tick0[TRS_S3M_FINEVIBRATO] = FN(s3mvibrato0);  // Uxy
    r.pertick[TRS_S3M_FINEVIBRATO] = FN(s3mvibratotick);
    r.tick0[TRS_FX_TREMOR] = FN(s3mtremor0);  // Ixy
    r.pertick[TRS_FX_TREMOR] = FN(s3mtremortick);
    r.tick0[TRS_FX_ARPEGGIO] = FN(s3marpeggio0);  // Jxy
    r.pertick[TRS_FX_ARPEGGIO] = FN(s3marpeggiotick);
    r.tick0[TRS_FX_VIBRATOVOL] = FN(s3mvibvol0);  // Kxy
    r.pertick[TRS_FX_VIBRATOVOL] = FN(s3mvibvoltick);
    r.tick0[TRS_FX_TONEPORTAVOL] = FN(s3mportavol0);  // Lxy
    r.pertick[TRS_FX_TONEPORTAVOL] = FN(s3mportavoltick);
    r.tick0[TRS_FX_MULTIRETRIG] = FN(s3mretrig0);  // Qxy
    r.pertick[TRS_FX_MULTIRETRIG] = FN(s3mretrigtick);
    r.tick0[TRS_FX_TREMOLO] = FN(s3mtremolo0);  // Rxy
    r.pertick[TRS_FX_TREMOLO] = FN(s3mtremolotick);
    r.tick0[TRS_FX_GLOBALVOL] = FN(s3mglobalvol0);    // Vxx
    r.tick0[TRS_FX_SETPAN] = FN(s3mpan0);             // Xxx
    r.tick0[TRS_S3M_SMEMORY] = FN(s3msmem0);          // S00
    r.tick0[TRS_S3M_SGLISSANDO] = FN(s3mglissando0);  // S1x
    r.tick0[TRS_S3M_SFINETUNE] = FN(s3mfinetune0);    // S2x
    r.tick0[TRS_S3M_SVIBWAVE] = FN(s3mvibwave0);      // S3x
    r.tick0[TRS_S3M_STREMWAVE] = FN(s3mtremwave0);    // S4x
    r.tick0[TRS_S3M_SPAN] = FN(s3mpannibble0);        // S8x
    r.tick0[TRS_S3M_SLOOP] = FN(s3mloop0);            // SBx
    r.tick0[TRS_S3M_SCUT] = FN(s3mcut0);              // SCx
    r.pertick[TRS_S3M_SCUT] = FN(s3mcuttick);
    r.tick0[TRS_S3M_SDELAY] = FN(s3mcut0);  // SDx: the tick it waits for
    r.pertick[TRS_S3M_SDELAY] = FN(s3mdelaytick);
    r.tick0[TRS_S3M_SPATDELAY] = FN(s3mpatdelay0);   // SEx
    r.tick0[TRS_S3M_TICKDELAY] = FN(s3mtickdelay0);  // S6x
    r.set.row = s3mrow;
    r.set.tickstart = tickstarts3m;
    r.set.update = updates3m;
    r.set.slidepitch = s3mslide;
    r.set.load = loads3m;
    r.set.panfull = 256;
    // The tick's exact length, as the song lengths of both reference players show.
    r.set.ticklength = exactticklength;
    r.set.leaveorder = leaveorderclassic;
    return r;
}

constexpr rulepool s3mpool = poolof(s3mset(), s3mset());
const rulefns<s3mpool.nrow, s3mpool.ntick> s3mfns = fnsof<s3mpool.nrow, s3mpool.ntick>(s3mpool);

}  // namespace

extern "C" const ruleset s3mrules = compiled(s3mset(), s3mpool, s3mfns.row, s3mfns.tick);
