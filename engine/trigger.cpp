// Note and instrument trigger: applies one cell's note and instrument to a
// channel (release, instrument choice, sample start or portamento target,
// default volume and panning, fadeout/envelope/autovibrato restart).
#include "xmclassic.h"

namespace {

// 9xx starts the sample xx * 256 points in.
constexpr int32_t OFFSET_UNIT = 256;

}  // namespace

extern "C" void triggerflags(rowcell *c) {
    c->toneporta =
        c->fx == TRS_FX_TONEPORTA || c->fx == TRS_FX_TONEPORTAVOL || (c->vol >> 4) == TRS_VC_TONEPORTA;
    c->keyoff = c->note == TRS_NOTE_KEYOFF || (c->fx == TRS_FX_KEYOFF && c->param == 0);
    if (c->note == TRS_NOTE_KEYOFF) c->note = 0;
}

extern "C" void startsample(const playstate *st, chanstate *ch, const trsinstr *r, const trssample *s,
                            bool insbyte) {
    ch->mix.active = 1;
#if TRS_CLOCK
    ch->started = 1;  // for the host's events
#endif
    ch->ptr.data = st->smpaddr[s->dataindex];
    // Read once: the channel's stores could otherwise make them be read again.
    uint32_t start = s->loopstart, end = s->loopend;
    uint8_t flags = s->smpflags;
    ch->smp.loopstart = static_cast<int32_t>(start);
    ch->smp.loopend = static_cast<int32_t>(end);
    // A loop that ends at or before its start has nothing to wrap into:
    // play it as an unlooped sample that ends at loopend. Compared as
    // stored (unsigned): a loopstart above 2^31 is negative as a position.
    if (end <= start) flags = static_cast<uint8_t>(flags & ~(TRS_SMP_LOOP | TRS_SMP_PINGPONG));
    ch->mix.flags = flags;
    if (insbyte) {
        ch->ptr.ins = r;
        ch->vol.smp = s->defvol;
        ch->pan.smp = s->defpan;
    }
    ch->pitch.rel = s->relpitch;
}

extern "C" void takedefaults(const playstate *st, chanstate *ch) {
    ch->vol.base = ch->vol.cur = ch->vol.smp;
    if (!(st->hdr.flags & TRS_FLAG_FIXEDPAN)) ch->pan.base = ch->pan.cur = ch->pan.smp;
}

extern "C" int32_t offsetstart(chanstate *ch, const rowcell *c) {
    if (c->fx != TRS_FX_OFFSET) return 0;
    if (c->param != 0) ch->kept.offset = c->param;
    return ch->kept.offset * OFFSET_UNIT;
}

// Also lets an envelope the faithful Lxx stopped move again (the classic
// envelopes never read the marks).
extern "C" void rewindenvelopes(chanstate *ch) {
    ch->env.vpos = 0;
    ch->env.vtick = 0;
    ch->env.ppos = 0;
    ch->env.ptick = 0;
    ch->env.stop = 0;
}

extern "C" void restartenvelopes(chanstate *ch) {
    ch->vol.fade = FADE_FULL;
    ch->pitch.avibpos = ch->pitch.avibsweep = 0;
    rewindenvelopes(ch);
}

extern "C" void triggernote(playstate *st, chanstate *ch, rowcell *c, bool retrig) {
    const trsheader &h = st->hdr;

    triggerflags(c);
    if (c->keyoff) ch->vol.keyon = 0;

    // A byte above insnum selects nothing but still counts as an instrument byte.
    if (c->ins >= 1 && c->ins <= h.insnum) ch->cmd.ins = c->ins;
    if (ch->cmd.ins == 0) return;

    if (c->note != 0) {
        if (c->ins != 0) ch->vol.keyon = 1;
        ch->cmd.note = c->note;
        if (c->fx == TRS_FX_E + TRS_EX_NOTEDELAY && c->param != 0) return;  // started later
        uint32_t n = c->note - 1u;
        if (!c->toneporta) {
            const trsinstr *r = st->insaddr[ch->cmd.ins - 1];
            uint32_t i = r->notemap[n];
            if (i >= r->smpnum) return;  // no sample: the old one sounds on untouched
            startsample(st, ch, r, sampleheader(r, i), c->ins != 0);
        }
        // The pitch on the sample that plays: a tone portamento's target, or the new note's.
        int32_t p = ch->tone.target = notepitch(st, n, ch->pitch.rel);
        if (!c->toneporta) {
            ch->pitch.base = ch->pitch.cur = p;
            ch->smp.jumppos = offsetstart(ch, c);
            ch->vib.pos = ch->trem.pos = ch->arp.step = ch->retrig.count = ch->tremor.count = 0;
        }
    }

    if (ch->vol.keyon != 0 && c->ins != 0) {
        if (!retrig) takedefaults(st, ch);
        restartenvelopes(ch);
    }

    // A release without an instrument byte silences an envelope-less note at once.
    if (c->keyoff && c->ins == 0 && ch->ptr.ins != nullptr && ch->ptr.ins->vlast == 0) ch->vol.fade = 0;
}

extern "C" void rowcommands(playstate *st, chanstate *ch, const rowcell *c, bool volcol) {
    const ruleset *rs = st->rules;
    ch->cmd.vol = static_cast<uint8_t>(c->vol >> 4);
    if (volcol) vcrow(rs, ch->cmd.vol)(st, ch, c);
    if (c->fx <= TRS_MAXEFFECT) {
        ch->cmd.fx = c->fx;
        fxrow(rs, c->fx)(st, ch, c);
    }
}

// The classic row tick: the trigger, then the volume column's and the effect's commands.
extern "C" void rowclassic(playstate *st, chanstate *ch, rowcell *c) {
    triggernote(st, ch, c, false);
    rowcommands(st, ch, c, true);
}
