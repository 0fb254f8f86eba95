// The effect handlers of the faithful mode and the table that lists them:
// where the tracker plays an effect differently from the classic rules, its
// entry here replaces the classic one; every other entry stays classic.

#include "fx.h"

// The tracker's sine for vibrato and tremolo: 32 steps a half cycle of floor(255 sin).
extern "C" const uint8_t trackersine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                            224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                            212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

namespace {

// ---- 4xy, 6xy: vibratotick plays both modes

// Volume column Bv: on the ticks after the row tick only, with the depth the
// row tick held, and its last swing plays on after it (the tracker leaves its
// output period there) until a command sets the pitch again: a note, a slide
// (by 0 too), 4xy, an arpeggio.
void vcvibratotickf(playstate *st, chanstate *ch) {
    if (st->newrow) return;
    if (ch->heldvol != 0) ch->vibdepth = static_cast<uint8_t>(ch->heldvol * MOD_DIGITSCALE);
    vibratotick(st, ch);
    ch->outheld = 1;
    ch->outpitch = ch->curpitch;
    ch->outbase = ch->pitch;
}

// ---- 1xx, 2xx, 4xy, 5xy, 6xy, 7xy, Axy and the volume column's Bv: the
// tracker takes their parameters on the ticks after the row tick, so at speed 1
// they leave their memories as they were. The row tick holds the parameter.

void holdparam0f(playstate *st, chanstate *ch) { ch->heldparam = st->cellparam; }

void holdvol0f(playstate *st, chanstate *ch) { ch->heldvol = st->cellvol; }

// The held parameter goes to the effect's own row-tick handler, then the tick
// goes on with its per-tick one: the classic entries, each of which plays
// both modes, so one body serves all of these effects. The cell's parameter
// is not put back: after the row tick only these calls read it (a delayed
// note's start tests the effect number, 255, first), and the next row's
// decode sets it again. Listed only under its own effect's per-tick entry, so
// fxcmd names it; the row-tick handlers of these effects leave fxcmd alone.
void takelater(playstate *st, chanstate *ch) {
    if (!st->newrow) {
        st->cellparam = ch->heldparam;
        fxtable[FX_TICK0 + ch->fxcmd](st, ch);
    }
    fxtable[FX_PERTICK + ch->fxcmd](st, ch);
}

// ---- 0xy arpeggio: the row tick plays the note; later ticks take their
// step from the ticks left in the row, so the order depends on the speed.
// The tracker's step table has 16 entries; with 16 ticks left it plays the
// note, with more it reads past the table into values that all play y.

uint8_t arpstepleft(uint32_t left) {
    constexpr uint32_t ARPTABLE = 16;
    if (left < ARPTABLE) return static_cast<uint8_t>(left % 3);
    return left == ARPTABLE ? 0 : 2;
}

// The offsets are whole notes of the grid nearest to the channel's pitch, so
// an arpeggio after a slide plays on the notes, and 0 there is the grid note.
void arpeggiotickf(playstate *st, chanstate *ch) {
    if (st->newrow) {
        // The row tick plays on what sounded before, a held output too, which
        // ends with it (also at speed 1, where no later tick comes).
        if (ch->outheld) ch->curpitch = ch->outpitch;
        ch->outheld = 0;
        return;
    }
    uint8_t step = arpstepleft(uint32_t{st->speed} - st->tick);
    ch->outheld = 0;
    if (step == 0) {
        ch->curpitch = ch->pitch;
        return;
    }
    uint32_t a = gridnote(st, ch->pitch, ch->relpitch) + ch->arpoffs[step];
    ch->curpitch = clamppitch(st, gridpitch(st, a, ch->relpitch));
}

// ---- 3xx, 5xy, volume column Fv with E3x glissando: the slide plays the grid
// note nearest to it, and that note plays on until a command moves the pitch
// (the update holds it), also over the rows after the slide.

// The slide goes the way it was set: a pitch already past the target on that
// side lands on it at once, and once reached the slide counts as downward, so
// a later note above the target is drawn down to it and one below it lands at
// once.
void slidetotarget(chanstate *ch) {
    int32_t p = ch->pitch, target = ch->portatarget;
    if (ch->portadir == PORTA_UP) {
        p -= ch->portaspeed;
        if (p <= target) {
            p = target;
            ch->portadir = PORTA_DOWN;
        }
    } else if (ch->portadir == PORTA_DOWN) {
        p += ch->portaspeed;
        if (p >= target) p = target;
    }
    ch->pitch = ch->curpitch = p;
}

}  // namespace

extern "C" void toneportatickf(playstate *st, chanstate *ch) {
    if (st->newrow) return;  // the row tick plays on what sounded before
    slidetotarget(ch);
    if (ch->glissando == 0) {
        ch->outheld = 0;
        return;
    }
    ch->curpitch = gridpitch(st, gridnote(st, ch->pitch, ch->relpitch), ch->relpitch);
    ch->outheld = 1;
    ch->outpitch = ch->curpitch;
    ch->outbase = ch->pitch;
}

namespace {

// Beside a volume-column Fv the tracker reads the slide's speed from the
// column alone: 3xx's parameter is not taken.
void toneporta0f(playstate *st, chanstate *ch) {
    if (ch->volcmd != TRS_VC_TONEPORTA) toneporta0(st, ch);
}

// ---- Rxy, E9x: a retrigger starts the last note again from the sample's
// start. After an instrument byte without a note it starts that instrument's
// sample for the note, as a note with the byte would.

}  // namespace

extern "C" void restartnote(playstate *st, chanstate *ch) {
    ch->jumppos = 0;
    if (ch->instnum == 0 || ch->lastnote == 0) return;
    // A number that names no instrument, or no sample for the note: a note
    // there plays nothing, and so does its restart.
    if (ch->instnum > st->hdr.insnum) {
        ch->active = 0;
        return;
    }
    const trsinstr *r = st->insaddr[ch->instnum - 1];
    uint32_t n = ch->lastnote - 1u;
    uint32_t i = r->notemap[n];
    if (i >= r->smpnum) {
        ch->active = 0;
        return;
    }
    const trssample *s = sampleheader(r, i);
    if (r == ch->instptr) {
        // The note's own sample sounds again, also after it ran out.
        if (ch->smpdata == st->smpaddr[s->dataindex]) ch->active = 1;
        return;
    }
    takeinstrument(ch, r);
    startsample(st, ch, r, s, true);
    // The note is read again rather than held over the calls.
    ch->pitch = ch->curpitch = ch->portatarget = finenotepitch(st, ch->lastnote - 1u, ch->relpitch);
}

namespace {

// ---- Rxy multi retrigger: every y ticks (y = 0 every tick); the count runs
// on across rows, an instrument byte restarts it, and each digit keeps its
// last value when given as 0. The row tick counts too unless the volume
// column holds a command.

// Code 6 takes about 2/3 as the tracker shifts; every other code as in the classic mode.
int retrigvolumef(uint8_t x, int v) {
    return x == 6 ? (v >> 1) + (v >> 3) + (v >> 4) : retrigvolume(x, v);
}

void multiretrigstep(playstate *st, chanstate *ch) {
    ch->retrigcount = static_cast<uint8_t>(ch->retrigcount + 1);
    if (ch->retrigcount < ch->retrigint) return;
    ch->retrigcount = 0;
    restartnote(st, ch);
    int v = retrigvolumef(ch->retrigvol, ch->vol);
    // A set volume beside it is the volume the restart plays at.
    if (ch->volcmd >= TRS_VC_SETVOL && ch->volcmd <= TRS_VC_SETVOLLAST)
        v = (ch->volcmd - TRS_VC_SETVOL) * 16 + ch->heldvol;
    ch->vol = ch->curvol = clampto(v, VOL_MAX);
}

void multiretrig0f(playstate *st, chanstate *ch) {
    uint8_t p = st->cellparam;
    if (lodigit(p) != 0) ch->retrigint = lodigit(p);
    if (hidigit(p) != 0) ch->retrigvol = hidigit(p);
    ch->heldvol = st->cellvol;
    if (ch->volcmd == TRS_VC_NONE) multiretrigstep(st, ch);
}

void multiretrigtickf(playstate *st, chanstate *ch) {
    if (!st->newrow) multiretrigstep(st, ch);
}

// ---- Txy tremor: the count runs on across rows and restarts only with a
// note; T00 takes the last parameter. The count's low 7 bits hold the ticks
// left in the phase, its top bit the sounding phase. A silence it leaves lasts,
// also over rows without tremor, until the volume changes.

void tremor0f(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->tremorparam = st->cellparam;
}

void tremortickf(playstate *st, chanstate *ch) {
    if (st->newrow) return;
    uint8_t on = ch->tremorcount & 0x80;
    int left = (ch->tremorcount & 0x7F) - 1;
    if (left < 0) {
        on ^= 0x80;
        left = on ? hidigit(ch->tremorparam) : lodigit(ch->tremorparam);
    }
    ch->tremorcount = static_cast<uint8_t>(on | left);
    ch->tremormute = on ? 0 : 1;
    ch->tremorvol = ch->vol;
    if (!on) ch->curvol = 0;
}

// ---- E9x retrigger: on the later ticks it restarts the instrument with the
// note (envelopes, fade, key on; the volume stays: retrigtick, shared with the
// classic mode). On the row tick only E90 without a note restarts, and the
// sound alone.

void retrig0f(playstate *st, chanstate *ch) {
    ch->fxtick = st->cellparam;
    if (st->cellparam == 0 && st->cellnote == 0 && !st->keyoff) restartnote(st, ch);
}

// ---- E5x set finetune: the note of this row plays with finetune (x - 8) * 16
// in place of its sample's; a tone portamento's target is left alone. The sample's relative note comes
// from relpitch, read with the finetune of smaller size where two readings fit.

void finetune0f(playstate *st, chanstate *ch) {
    uint32_t note = st->cellnote;
    if (note == 0 || note >= TRS_NOTE_KEYOFF || !ch->active || st->toneporta) return;
    int32_t r = ch->relpitch;
    int32_t fine2 = static_cast<int8_t>(r & 255);  // finetune * 2: the low byte, signed
    int32_t rel = r - fine2 + (static_cast<int32_t>(lodigit(st->cellparam)) - 8) * 32;
    ch->relpitch = static_cast<int16_t>(rel);
    int32_t p = finenotepitch(st, note - 1u, ch->relpitch);
    ch->pitch = ch->curpitch = ch->portatarget = p;
}

// ---- EDx note delay: the held note starts with the instrument byte of its
// cell, so that byte's defaults and restarts apply now.

void notedelaytickf(playstate *st, chanstate *ch) {
    if (st->newrow || st->tick != ch->fxtick) return;
    st->retrig = 0;
    st->cellnote = ch->lastnote;
    st->cellins = ch->delayins;
    st->cellfx = 255;
    st->cellvol = ch->delayvol;
    int32_t target = ch->portatarget;
    if (!ch->delayoff) triggerfaithful(st, ch);
    // The held note's start restarts the vibrato's place, as an instrument byte does.
    if (!(ch->vibwave & 4)) ch->vibpos = 0;
    // A volume-column tone portamento beside it slides on to its own target.
    if (ch->volcmd == TRS_VC_TONEPORTA) ch->portatarget = target;
    // The delayed start restarts the envelopes even without instrument byte;
    // of the volume column's row commands only a set volume comes with it.
    rewindenvelopes(ch);
    if (ch->volcmd >= TRS_VC_SETVOL && ch->volcmd <= TRS_VC_SETVOLLAST)
        fxdispatch(st, static_cast<uint32_t>(FX_VOLTICK0 + ch->volcmd), ch);
}

// A plain record around the table, so that it can be built at compile time
// without the C++ library (the engine builds where there is none).
struct fxtableimage {
    fxhandler h[FX_COUNT];
};

constexpr fxtableimage faithfultable() {
    fxtableimage t{};
    t.h[FX_PERTICK + TRS_FX_ARPEGGIO] = arpeggiotickf;
    t.h[FX_TICK0 + TRS_FX_PORTAUP] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_PORTAUP] = takelater;
    t.h[FX_TICK0 + TRS_FX_PORTADOWN] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_PORTADOWN] = takelater;
    t.h[FX_TICK0 + TRS_FX_VIBRATO] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_VIBRATO] = takelater;
    t.h[FX_TICK0 + TRS_FX_TONEPORTAVOL] = holdparam0f;
    t.h[FX_TICK0 + TRS_FX_TONEPORTA] = toneporta0f;
    t.h[FX_PERTICK + TRS_FX_TONEPORTA] = toneportatickf;
    t.h[FX_PERTICK + TRS_FX_TONEPORTAVOL] = takelater;
    t.h[FX_VOLPERTICK + TRS_VC_TONEPORTA] = toneportatickf;
    t.h[FX_TICK0 + TRS_FX_VIBRATOVOL] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_VIBRATOVOL] = takelater;
    t.h[FX_TICK0 + TRS_FX_TREMOLO] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_TREMOLO] = takelater;
    t.h[FX_TICK0 + TRS_FX_E + TRS_EX_TREMWAVE] = tremwave0;  // one body for both modes
    t.h[FX_TICK0 + TRS_FX_VOLSLIDE] = holdparam0f;
    t.h[FX_PERTICK + TRS_FX_VOLSLIDE] = takelater;
    t.h[FX_VOLTICK0 + TRS_VC_VIBDEPTH] = holdvol0f;
    t.h[FX_VOLPERTICK + TRS_VC_VIBDEPTH] = vcvibratotickf;
    t.h[FX_TICK0 + TRS_FX_E + TRS_EX_VIBWAVE] = vibwave0;  // one body for both modes
    t.h[FX_TICK0 + TRS_FX_MULTIRETRIG] = multiretrig0f;
    t.h[FX_PERTICK + TRS_FX_MULTIRETRIG] = multiretrigtickf;
    t.h[FX_PERTICK + TRS_FX_PANSLIDE] = panslidetick;  // one body for both modes
    t.h[FX_TICK0 + TRS_FX_E + TRS_EX_RETRIG] = retrig0f;
    t.h[FX_PERTICK + TRS_FX_E + TRS_EX_RETRIG] = retrigtick;  // one body for both modes
    t.h[FX_PERTICK + TRS_FX_KEYOFF] = keyofftick;  // one body for both modes
    t.h[FX_TICK0 + TRS_FX_E + TRS_EX_FINETUNE] = finetune0f;
    t.h[FX_TICK0 + TRS_FX_TREMOR] = tremor0f;
    t.h[FX_PERTICK + TRS_FX_TREMOR] = tremortickf;
    t.h[FX_PERTICK + TRS_FX_E + TRS_EX_NOTEDELAY] = notedelaytickf;
    t.h[FX_TICK0 + TRS_FX_ENVPOS] = envpos0;  // one body for both modes
    return t;
}

constexpr fxtableimage fxfaithfularr = faithfultable();

}  // namespace

extern "C" const fxhandler *const fxfaithful = fxfaithfularr.h;
