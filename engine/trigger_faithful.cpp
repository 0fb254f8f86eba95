// Note and instrument trigger of the faithful mode: the classic trigger's
// order of work, with the tracker's rules for key-offs, instrument bytes
// without a note, held-back notes, notes outside the range and notes that
// name no sample.
#include <string.h>

#include "faithful.h"

namespace {

// Notes the tracker plays: the note moved by the sample's relative note must
// stay within its ten octaves less their last note, B-9. relpitch holds
// relative note * 256 + finetune * 2, which leaves the relative note one
// unsure by one: each end takes the reading that keeps the note.
constexpr int32_t NOTE_TOP = 118;
bool playable(uint32_t n, int16_t relpitch) {
    int32_t k = static_cast<int32_t>(n);
    return k + ((relpitch + 256) >> 8) >= 0 && k + ((relpitch + 1) >> 8) <= NOTE_TOP;
}

// A note without instrument byte takes the channel's instrument without
// restarting its envelopes: their positions are held inside the new one's points.
void holdenvelope(uint32_t *pos, uint16_t *tick, const envpoint *pts, uint8_t last) {
    if (*pos >= last) {
        *pos = last;
        *tick = 0;
    } else if (*tick >= pts[*pos].delta) {
        *tick = static_cast<uint16_t>(pts[*pos].delta - 1);
    }
}

// K00: a key-off on the row tick.
bool k00(const rowcell *c) { return c->fx == TRS_FX_KEYOFF && c->param == 0; }

}  // namespace

// What a note plays when the channel's instrument number names no instrument
// (a ghost): no sample (smpnum 0, so no note map entry names one) and no
// envelopes: a single point each, full volume and centre, the volume one
// marked as no envelope. Built into each state at load, not kept as a
// constant: the small engine carries the code, not the record.
extern "C" void buildghost(trsinstr *r) {
    memset(r, 0, sizeof *r);
    r->fadeout = 0xFFFF;
    r->vsustain = r->vloopend = r->psustain = r->ploopend = TRS_NOSAMPLE;
    r->vpoints[0] = envpoint{1, 64};
    r->ppoints[0].value = 32;
}

extern "C" void takeinstrument(chanstate *ch, const trsinstr *r) {
    if (r == ch->ptr.ins) return;
    ch->ptr.ins = r;
    holdenvelope(&ch->env.vpos, &ch->env.vtick, r->vpoints, r->vlast);
    holdenvelope(&ch->env.ppos, &ch->env.ptick, r->ppoints, r->plast);
}

// The converter marks an instrument without volume envelope by a single
// point whose delta is not 0; an envelope of one point ends with delta 0.
extern "C" bool hasvolumeenvelope(const trsinstr *r) { return r->vlast != 0 || r->vpoints[0].delta == 0; }

extern "C" void triggerfaithful(playstate *st, chanstate *ch, rowcell *c) {
    const trsheader &h = st->hdr;

    triggerflags(c);
    // K00 releases on the row tick, and a note beside it does not start.
    if (k00(c)) c->note = 0;
    // EDx starts its note later with this row's instrument byte; a row
    // without note restarts the last one, with its own byte (or none). A
    // key-off held back by it does not release: its start only restarts the
    // envelopes.
    bool delayed = false;
    if (c->fx == TRS_FX_E + TRS_EX_NOTEDELAY) {
        ch->delay.ins = c->ins;
        delayed = c->param != 0;
        if (delayed) {
            ch->delay.off = c->keyoff;
            c->keyoff = 0;
            ch->delay.vol = lodigit(c->vol);  // the volume column's row command waits too
        }
    }
    if (c->keyoff) {
        ch->vol.keyon = 0;
        ch->env.stop &= 2;  // the tracker's release lets a stopped volume envelope reach its last point again
        // Without a volume envelope a release silences the note through its
        // volume: a later volume command is heard again.
        if (ch->ptr.ins != nullptr && !hasvolumeenvelope(ch->ptr.ins)) ch->vol.base = ch->vol.cur = 0;
    }

    if (delayed && c->note == 0) return;  // an instrument byte waits for it too

    // A byte naming no instrument (a ghost) is kept as the channel's instrument
    // number: it restarts the old one's envelopes, and notes then play nothing.
    if (c->ins != 0) ch->cmd.ins = c->ins;
    if (ch->cmd.ins == 0) return;
    // The note's instrument (none for a ghost) and sample (none: it names none).
    uint32_t n = c->note - 1u;
    const trsinstr *r = nullptr;
    const trssample *s = nullptr;
    if (c->note != 0 && ch->cmd.ins <= h.insnum) {
        r = st->insaddr[ch->cmd.ins - 1];
        uint32_t i = r->notemap[n];
        if (i < r->smpnum) s = sampleheader(r, i);
    }
    // A note its sample moves out of the ten octaves is ignored; an instrument
    // byte beside it acts as one without a note. A tone portamento's target is
    // on the sample that plays: one out of range is not taken, and the slide
    // goes on to the one before.
    if (c->note != 0 && !delayed && (c->toneporta || s != nullptr) &&
        !playable(n, c->toneporta ? ch->pitch.rel : s->relpitch)) {
#ifndef TRS_SMALL_ENGINE
        // One below the range with an instrument byte, on a channel that never
        // played a note, starts its sample at the channel's period 0: its first
        // point is held, a level and no tone (the small engine leaves this out
        // for its size).
        if (!c->toneporta && c->ins != 0 && ch->ptr.data == nullptr &&
            static_cast<int32_t>(n) + ((s->relpitch + 256) >> 8) < 0) {
            ch->pitch.base = ch->pitch.cur = linearmode(st) ? -FAITHFUL_LINEAR_BASE : 0;
            takeinstrument(ch, r);
            startsample(st, ch, r, s, true);
            ch->smp.jumppos = 0;
        }
#endif
        c->note = 0;
    }

    if (c->note != 0) {
        // A slide's target is no new note, unless a delay starts it as one.
        if (!c->toneporta || delayed) ch->cmd.note = c->note;
        if (delayed) return;  // started later, with this row's instrument byte (kept above)
        if (c->toneporta) {
            // The slide keeps the direction it is set with (larger = lower).
            int32_t target = finenotepitch(st, n, ch->pitch.rel);
            ch->tone.dir = target > ch->pitch.base   ? PORTA_DOWN
                           : target < ch->pitch.base ? PORTA_UP
                                                     : PORTA_NONE;
            ch->tone.target = target;
        } else if (r == nullptr) {
            // Its default volume is 0; the panning stays the last sample's
            // (a later instrument byte restores that one).
            takeinstrument(ch, &st->tab.ghost);
            ch->mix.active = 0;
            ch->vol.smp = 0;
        } else if (s == nullptr) {
            ch->mix.active = 0;  // no sample for this note: the old one stops
            return;
        } else {
            // Every note takes its instrument and sample defaults; only an
            // instrument byte applies them.
            takeinstrument(ch, r);
            startsample(st, ch, r, s, true);
            // A tone portamento's target stays: a later 300 slides on to it.
            int32_t p = finenotepitch(st, n, ch->pitch.rel);
            ch->pitch.base = ch->pitch.cur = p;
            int32_t start = offsetstart(ch, c);
            // An offset at or past the end of the sample (or of its loop) is silent;
            // an unfolded ping-pong loop ends where its reversed half begins. The
            // module check keeps loop ends below 2^30, and startsample keeps a loop
            // only when its start lies below its end: the halving is a shift.
            int32_t end = ch->smp.loopend;
            if ((ch->mix.flags & (TRS_SMP_LOOP | TRS_SMP_UNFOLDED)) == (TRS_SMP_LOOP | TRS_SMP_UNFOLDED))
                end = ch->smp.loopstart + ((end - ch->smp.loopstart) >> 1);
            if (start >= end) ch->mix.active = 0;
            ch->smp.jumppos = start;
            ch->tremor.count = 0;
            ch->tremor.mute = 0;
            ch->tone.held = 0;
        }
    }

    if (c->ins == 0 || ch->ptr.ins == nullptr) return;
    takedefaults(st, ch);
    // Beside a key-off note an instrument byte only restores the defaults: the
    // released note fades and its envelopes run on.
    if (c->keyoff && !k00(c)) return;
    // Otherwise it restarts the instrument, with or without a note, and keys
    // it on again unless this row releases it.
    if (!c->keyoff) ch->vol.keyon = 1;
    // The tremor's count starts again with it too.
    ch->tremor.mute = 0;
    ch->tremor.count = 0;
    // The tremolo's and the vibrato's places (unless E74..E77 or E44..E47
    // keep them) and the retrigger's count start again with the
    // instrument, not with a note alone.
    if (!(ch->trem.wave & 4)) ch->trem.pos = 0;
    if (!(ch->vib.wave & 4)) ch->vib.pos = 0;
    ch->retrig.count = 0;
    restartenvelopes(ch);
}

// The row tick: the trigger, then the row's commands; a note delay holds the
// volume column's row command back for its note start.
extern "C" void rowfaithful(playstate *st, chanstate *ch, rowcell *c) {
    triggerfaithful(st, ch, c);
    rowcommands(st, ch, c, !(c->fx == TRS_FX_E + TRS_EX_NOTEDELAY && c->param != 0));
}
