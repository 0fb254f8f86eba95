// Note and instrument trigger: applies one cell's note and instrument to a
// channel (release, instrument choice, sample start or portamento target,
// default volume and panning, fadeout/envelope/autovibrato restart).
#include "internal.h"

namespace {

// 9xx starts the sample xx * 256 points in.
constexpr int32_t OFFSET_UNIT = 256;

}  // namespace

extern "C" void triggerflags(playstate *st) {
    st->toneporta = st->cellfx == TRS_FX_TONEPORTA || st->cellfx == TRS_FX_TONEPORTAVOL ||
                    (st->cellvol >> 4) == TRS_VC_TONEPORTA;
    st->keyoff = st->cellnote == TRS_NOTE_KEYOFF || (st->cellfx == TRS_FX_KEYOFF && st->cellparam == 0);
    if (st->cellnote == TRS_NOTE_KEYOFF) st->cellnote = 0;
}

extern "C" void startsample(const playstate *st, chanstate *ch, const trsinstr *r,
                            const trssample *s, bool insbyte) {
    ch->active = 1;
    ch->smpdata = st->smpaddr[s->dataindex];
    // Read once: the channel's stores could otherwise make them be read again.
    uint32_t start = s->loopstart, end = s->loopend;
    uint8_t flags = s->smpflags;
    ch->loopstart = static_cast<int32_t>(start);
    ch->loopend = static_cast<int32_t>(end);
    // A loop that ends at or before its start has nothing to wrap into:
    // play it as an unlooped sample that ends at loopend. Compared as
    // stored (unsigned): a loopstart above 2^31 is negative as a position.
    if (end <= start) flags = static_cast<uint8_t>(flags & ~(TRS_SMP_LOOP | TRS_SMP_PINGPONG));
    ch->smpflags = flags;
    if (insbyte) {
        ch->instptr = r;
        ch->smpvol = s->defvol;
        ch->smppan = s->defpan;
    }
    ch->relpitch = s->relpitch;
}

extern "C" void takedefaults(const playstate *st, chanstate *ch) {
    ch->vol = ch->curvol = ch->smpvol;
    if (!(st->hdr.flags & TRS_FLAG_FIXEDPAN)) ch->pan = ch->curpan = ch->smppan;
}

extern "C" int32_t offsetstart(const playstate *st, chanstate *ch) {
    if (st->cellfx != TRS_FX_OFFSET) return 0;
    if (st->cellparam != 0) ch->offsetmem = st->cellparam;
    return ch->offsetmem * OFFSET_UNIT;
}

extern "C" void rewindenvelopes(chanstate *ch) {
    ch->venvpos = 0;
    ch->venvtick = 0;
    ch->penvpos = 0;
    ch->penvtick = 0;
    ch->envstop = 0;
}

extern "C" void restartenvelopes(chanstate *ch) {
    ch->fadevol = FADE_FULL;
    ch->avibpos = ch->avibsweep = 0;
    rewindenvelopes(ch);
}

extern "C" void triggernote(playstate *st, chanstate *ch) {
    const trsheader &h = st->hdr;

    triggerflags(st);
    if (st->keyoff) ch->keyon = 0;

    // A byte above insnum selects nothing but still counts as an instrument byte.
    if (st->cellins >= 1 && st->cellins <= h.insnum) ch->instnum = st->cellins;
    if (ch->instnum == 0) return;

    if (st->cellnote != 0) {
        if (st->cellins != 0) ch->keyon = 1;
        ch->lastnote = st->cellnote;
        if (st->cellfx == TRS_FX_E + TRS_EX_NOTEDELAY && st->cellparam != 0) return;  // started later
        uint32_t n = st->cellnote - 1u;
        if (!st->toneporta) {
            const trsinstr *r = st->insaddr[ch->instnum - 1];
            uint32_t i = r->notemap[n];
            if (i >= r->smpnum) return;  // no sample: the old one sounds on untouched
            startsample(st, ch, r, sampleheader(r, i), st->cellins != 0);
        }
        // The pitch on the sample that plays: a tone portamento's target, or the new note's.
        int32_t p = ch->portatarget = notepitch(st, n, ch->relpitch);
        if (!st->toneporta) {
            ch->pitch = ch->curpitch = p;
            ch->jumppos = offsetstart(st, ch);
            ch->vibpos = ch->trempos = ch->arpstep = ch->retrigcount = ch->tremorcount = 0;
        }
    }

    if (ch->keyon != 0 && st->cellins != 0) {
        if (st->retrig != 1) {
            takedefaults(st, ch);
        }
        restartenvelopes(ch);
    }

    // A release without an instrument byte silences an envelope-less note at once.
    if (st->keyoff && st->cellins == 0 && ch->instptr != nullptr && ch->instptr->vlast == 0)
        ch->fadevol = 0;
}
