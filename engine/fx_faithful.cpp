// The effect handlers of the tracker-faithful XM rule set: where the tracker
// plays an effect differently from the classic rules, its handler here takes
// the classic one's place in this rule set's tables (xmfaithful.cpp).

#include "faithful.h"

extern "C" {

// The tracker's sine for vibrato and tremolo: 32 steps a half cycle of floor(255 sin).
static const uint8_t trackersine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                        224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                        212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// A handler that waits for tick t acts on the later ticks only.
static bool laterattick(const playstate *st, const chanstate *ch) {
    return !st->seq.newrow && st->seq.tick == ch->cmd.tick;
}

// The tracker's waveforms at place pos (0..255) of a cycle: 32 steps a half
// cycle of floor(255 sin), a ramp 8 per step (255 less it in the second half
// of ramppos's cycle), or 255 (the square of E.2 and E.3). The caller adds it
// in the first half of the cycle and takes it away in the second.
uint32_t waveamp(uint32_t wave, uint32_t pos, uint32_t ramppos) {
    uint32_t step = (pos >> 2) & 31u;
    wave &= 3u;  // bit 2 is no shape
    if (wave == 0) return trackersine[step];
    if (wave != 1) return 255u;
    return (ramppos & 0x80) ? step * 8u ^ 255u : step * 8u;  // 255 less it
}

// ---- 4xy, 6xy, volume column Bv vibrato: the tracker's waveform times the
// depth digit / 32 periods (4 units here; vib.depth holds the digit times 4),
// down in the first half of the cycle. It swings from the channel's pitch
// (what a volume-column command played before it on this tick does not add
// to it) at four times the speed digit per tick, on the ticks after the row
// tick; its row tick plays on what the last tick played (held.pitch), unless a
// note starts there, and a glissando's held note ends with it.
void vibratotickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) {
        if (ch->smp.jumppos < 0) ch->pitch.cur = ch->held.pitch;  // no note starts here
        return;
    }
    uint32_t pos = ch->vib.pos;
    int32_t d = static_cast<int32_t>((waveamp(ch->vib.wave, pos, pos) * ch->vib.depth) >> 7) * 4;
    ch->pitch.cur = clamppitch(st, ch->pitch.base + ((pos & 0x80) ? -d : d));
    ch->vib.pos = static_cast<uint8_t>(pos + ch->vib.speed);
    ch->tone.held = 0;
}

// E44..E47 keep bit 2: an instrument byte then leaves the place alone.
void vibwave0f(playstate *, chanstate *ch, const rowcell *c) {
    ch->vib.wave = static_cast<uint8_t>(c->param & 7);
}

// ---- 7xy tremolo: on the ticks after the row tick only, and the volume it
// leaves lasts (over the row tick and later rows) until a volume command
// (heldstage). The tracker's waveforms: 32 steps a half cycle of floor(255
// sin), a ramp 8 per step, or 255 (square, and E73 too), times the depth digit
// / 64, added in the first half of the cycle and taken away in the second.
void tremolotickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;
    uint32_t pos = ch->trem.pos;
    // The ramp falls in the second half of the vibrato's cycle, not the tremolo's.
    uint32_t amp = waveamp(ch->trem.wave, pos, ch->vib.pos);
    int d = static_cast<int>((amp * ch->trem.depth) >> 8);  // trem.depth holds the digit times 4
    ch->vol.cur = ch->trem.vol = clampto(ch->vol.base + ((pos & 0x80) ? -d : d), VOL_MAX);
    ch->trem.hold = 1;
    ch->trem.pos = static_cast<uint8_t>(pos + ch->trem.speed);
}

// E74..E77 keep bit 2, as E44..E47 do.
void tremwave0f(playstate *, chanstate *ch, const rowcell *c) {
    ch->trem.wave = static_cast<uint8_t>(c->param & 7);
}

// ---- Pxy slides the other way from the classic rules, as the tracker does.
void panslidetickf(playstate *st, chanstate *ch) {
    int p = ch->pan.base;
    if (!st->seq.newrow) p -= panslidestep(ch->slide.pan);
    ch->pan.base = ch->pan.cur = clampto(p, PAN_MAX);
}

// ---- volume column Cv takes the digit as the high nibble.
void vcsetpan0f(playstate *, chanstate *ch, const rowcell *c) {
    ch->pan.base = ch->pan.cur = static_cast<uint8_t>(lodigit(c->vol) * 16);
}

// ---- every slide but the tone portamento keeps to the tracker's period
// bounds, and ends a glissando's held note.
void slidepitchf(playstate *st, chanstate *ch, int32_t d) {
    ch->tone.held = 0;
    ch->pitch.base = ch->pitch.cur = faithfulslide(st, ch->pitch.base, d);
}

// Volume column Bv: on the ticks after the row tick only, with the depth the
// row tick held, and its last swing plays on after it (the tracker leaves its
// output period there) until a command sets the pitch again: a note, a slide
// (by 0 too), 4xy, an arpeggio.
void vcvibratotickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;
    if (ch->kept.vol != 0) ch->vib.depth = static_cast<uint8_t>(ch->kept.vol * MOD_DIGITSCALE);
    vibratotickf(st, ch);
    ch->tone.held = 1;
    ch->held.pitch = ch->pitch.cur;
    ch->held.base = ch->pitch.base;
}

// ---- 1xx, 2xx, 4xy, 5xy, 6xy, 7xy, Axy and the volume column's Bv: the
// tracker takes their parameters on the ticks after the row tick, so at speed 1
// they leave their memories as they were. The row tick holds the parameter.

void holdparam0f(playstate *, chanstate *ch, const rowcell *c) { ch->kept.param = c->param; }

void holdvol0f(playstate *, chanstate *ch, const rowcell *c) { ch->kept.vol = lodigit(c->vol); }

static void toneportavoltickf(playstate *st, chanstate *ch) {
    toneportatickf(st, ch);
    volslidetick(st, ch);
}

static void vibratovoltickf(playstate *st, chanstate *ch) {
    vibratotickf(st, ch);
    volslidetick(st, ch);
}

// The steps of these effects in this rule set, by effect number.
static const tickhandler laterstep[TRS_FX_VOLSLIDE + 1] = {
    nullptr,         portauptick,  portadowntick, nullptr, vibratotickf, toneportavoltickf,
    vibratovoltickf, tremolotickf, nullptr,       nullptr, volslidetick};

// On the later ticks the held parameter goes to the effect's classic row-tick
// handler, as a cell of its own; then every tick goes on with the effect's
// step. Listed only under these effects' per-tick entries, so cmd.fx names one.
void takelater(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) {
        rowcell held{};
        held.param = ch->kept.param;
        fxrow(&xmclassicrules, ch->cmd.fx)(st, ch, &held);
    }
    laterstep[ch->cmd.fx](st, ch);
}

// ---- 0xy arpeggio: the row tick plays the note; later ticks take their
// step from the ticks left in the row, so the order depends on the speed.
// The tracker's step table has 16 entries; with 16 ticks left it plays the
// note, with more it reads past the table into values that all play y.

static uint8_t arpstepleft(uint32_t left) {
    constexpr uint32_t ARPTABLE = 16;
    if (left < ARPTABLE) return static_cast<uint8_t>(left % 3);
    return left == ARPTABLE ? 0 : 2;
}

// The offsets are whole notes of the grid nearest to the channel's pitch, so
// an arpeggio after a slide plays on the notes, and 0 there is the grid note.

void arpeggiotickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) {
        // The row tick plays on what sounded before, a held output too, which
        // ends with it (also at speed 1, where no later tick comes).
        if (ch->tone.held) ch->pitch.cur = ch->held.pitch;
        ch->tone.held = 0;
        return;
    }
    uint8_t step = arpstepleft(uint32_t{st->seq.speed} - st->seq.tick);
    ch->tone.held = 0;
    if (step == 0) {
        ch->pitch.cur = ch->pitch.base;
        return;
    }
    uint32_t a = gridnote(st, ch->pitch.base, ch->pitch.rel) + ch->arp.offs[step];
    ch->pitch.cur = clamppitch(st, gridpitch(st, a, ch->pitch.rel));
}

// ---- 3xx, 5xy, volume column Fv with E3x glissando: the slide plays the grid
// note nearest to it, and that note plays on until a command moves the pitch
// (the update holds it), also over the rows after the slide.

// The slide goes the way it was set: a pitch already past the target on that
// side lands on it at once, and once reached the slide counts as downward, so
// a later note above the target is drawn down to it and one below it lands at
// once.
static void slidetotarget(chanstate *ch) {
    int32_t p = ch->pitch.base, target = ch->tone.target;
    if (ch->tone.dir == PORTA_UP) {
        p -= ch->tone.speed;
        if (p <= target) {
            p = target;
            ch->tone.dir = PORTA_DOWN;
        }
    } else if (ch->tone.dir == PORTA_DOWN) {
        p += ch->tone.speed;
        if (p >= target) p = target;
    }
    ch->pitch.base = ch->pitch.cur = p;
}

void toneportatickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;  // the row tick plays on what sounded before
    slidetotarget(ch);
    if (ch->tone.gliss == 0) {
        ch->tone.held = 0;
        return;
    }
    ch->pitch.cur = gridpitch(st, gridnote(st, ch->pitch.base, ch->pitch.rel), ch->pitch.rel);
    ch->tone.held = 1;
    ch->held.pitch = ch->pitch.cur;
    ch->held.base = ch->pitch.base;
}

// Beside a volume-column Fv the tracker reads the slide's speed from the
// column alone: 3xx's parameter is not taken.

void toneporta0f(playstate *st, chanstate *ch, const rowcell *c) {
    if (ch->cmd.vol != TRS_VC_TONEPORTA) toneporta0(st, ch, c);
}

// ---- Rxy, E9x: a retrigger starts the last note again from the sample's
// start. After an instrument byte without a note it starts that instrument's
// sample for the note, as a note with the byte would.

void restartnote(playstate *st, chanstate *ch) {
    ch->smp.jumppos = 0;
    if (ch->cmd.ins == 0 || ch->cmd.note == 0) return;
    // A number that names no instrument, or no sample for the note: a note
    // there plays nothing, and so does its restart.
    if (ch->cmd.ins > st->hdr.insnum) {
        ch->mix.active = 0;
        return;
    }
    const trsinstr *r = st->insaddr[ch->cmd.ins - 1];
    uint32_t n = ch->cmd.note - 1u;
    uint32_t i = r->notemap[n];
    if (i >= r->smpnum) {
        ch->mix.active = 0;
        return;
    }
    const trssample *s = sampleheader(r, i);
    if (r == ch->ptr.ins) {
        // The note's own sample sounds again, also after it ran out.
        if (ch->ptr.data == st->smpaddr[s->dataindex]) ch->mix.active = 1;
        return;
    }
    takeinstrument(ch, r);
    startsample(st, ch, r, s, true);
    // The note is read again rather than held over the calls.
    ch->pitch.base = ch->pitch.cur = ch->tone.target = finenotepitch(st, ch->cmd.note - 1u, ch->pitch.rel);
}

// ---- Rxy multi retrigger: every y ticks (y = 0 every tick); the count runs
// on across rows, an instrument byte restarts it, and each digit keeps its
// last value when given as 0. The row tick counts too when the volume column
// is empty, sets the panning or sets volume 0 (its other commands hold it back).

// Code 6 takes about 2/3 as the tracker shifts; every other code as in the classic mode.
static int retrigvolumef(uint8_t x, int v) {
    return x == 6 ? (v >> 1) + (v >> 3) + (v >> 4) : retrigvolume(x, v);
}

static void multiretrigstep(playstate *st, chanstate *ch) {
    ch->retrig.count = static_cast<uint8_t>(ch->retrig.count + 1);
    if (ch->retrig.count < ch->retrig.interval) return;
    ch->retrig.count = 0;
    restartnote(st, ch);
    int v = retrigvolumef(ch->retrig.vol, ch->vol.base);
    // A set volume beside it is the volume the restart plays at.
    if (ch->cmd.vol >= TRS_VC_SETVOL && ch->cmd.vol <= TRS_VC_SETVOLLAST)
        v = (ch->cmd.vol - TRS_VC_SETVOL) * 16 + ch->kept.vol;
    ch->vol.base = ch->vol.cur = clampto(v, VOL_MAX);
}

constexpr uint8_t VC_VOLUME0 = TRS_VC_SETVOL << 4;

void multiretrig0f(playstate *st, chanstate *ch, const rowcell *c) {
    uint8_t p = c->param;
    if (lodigit(p) != 0) ch->retrig.interval = lodigit(p);
    if (hidigit(p) != 0) ch->retrig.vol = hidigit(p);
    ch->kept.vol = lodigit(c->vol);
    if (c->vol <= VC_VOLUME0 || ch->cmd.vol == TRS_VC_SETPAN)
        multiretrigstep(st, ch);  // none, volume 0, panning
}

void multiretrigtickf(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) multiretrigstep(st, ch);
}

// ---- Txy tremor: the count runs on across rows and restarts only with a
// note; T00 takes the last parameter. The count's low 7 bits hold the ticks
// left in the phase, its top bit the sounding phase. A silence it leaves lasts,
// also over rows without tremor, until the volume changes.

void tremor0f(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->tremor.param = c->param;
}

void tremortickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;
    uint8_t on = ch->tremor.count & 0x80;
    int left = (ch->tremor.count & 0x7F) - 1;
    if (left < 0) {
        on ^= 0x80;
        left = on ? hidigit(ch->tremor.param) : lodigit(ch->tremor.param);
    }
    ch->tremor.count = static_cast<uint8_t>(on | left);
    ch->tremor.mute = on ? 0 : 1;
    ch->tremor.vol = ch->vol.base;
    if (!on) ch->vol.cur = 0;
}

// ---- E9x retrigger: on the later ticks it restarts the instrument with the
// note (envelopes, fade, key on; the volume stays: retrigtick, shared with the
// classic mode). On the row tick only E90 without a note restarts, and the
// sound alone.

void retrig0f(playstate *st, chanstate *ch, const rowcell *c) {
    ch->cmd.tick = c->param;
    if (c->param == 0 && c->note == 0 && !c->keyoff) restartnote(st, ch);
}

void retrigtickf(playstate *st, chanstate *ch) {
    if (st->seq.newrow || ch->cmd.tick == 0 || st->seq.tick % ch->cmd.tick != 0) return;
    restartnote(st, ch);
    if (ch->ptr.ins == nullptr) return;
    ch->vol.keyon = 1;
    restartenvelopes(ch);
}

// ---- Kxx on the later ticks: without a volume envelope the tracker silences
// through the volume; its release lets a stopped volume envelope reach its last
// point again (a stopped panning envelope stays).

void keyofftickf(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    ch->vol.keyon = 0;
    ch->env.stop &= 2;
    const trsinstr *r = ch->ptr.ins;
    if (r != nullptr && !hasvolumeenvelope(r)) ch->vol.base = ch->vol.cur = 0;
}

// ---- Lxx: the tracker moves the panning envelope only when the volume
// envelope has a sustain point (it reads the volume envelope's flag for both).
void envpos0f(playstate *st, chanstate *ch, const rowcell *c) { envposwalk(st, ch, c, TRS_NOSAMPLE); }

// ---- E6x pattern loop: counts the jumps left down, and the jump back also
// leaves its row as the start of the next pattern, should this one run out
// before another break names a row.

void patloop0f(playstate *st, chanstate *ch, const rowcell *c) {
    uint8_t x = c->param;
    if (x == 0) {
        ch->patloop.row = static_cast<uint8_t>(st->seq.row);
        return;
    }
    if (ch->patloop.count == 0) {
        ch->patloop.count = x;
    } else {
        ch->patloop.count--;
        if (ch->patloop.count == 0) return;  // done; the start row stays for a later E6x
    }
    // The loop's row is also where the next pattern starts when this one
    // runs out, and where a Bxx or Dxx of this row (in any channel) moves on
    // to from it when it comes first.
    st->seq.nextrow = st->seq.breakrow = ch->patloop.row;
    if (st->seq.nextorder == TRS_NONE32 || st->seq.loopjump != 0) {
        st->seq.nextorder = st->seq.order;
        st->seq.loopjump = 1;
    }
}

// ---- X6y fine pattern delay: every pass of the row lasts y ticks longer;
// the row's delays add up (the sequencer plays them).

void finedelay0f(playstate *st, chanstate *, const rowcell *c) {
    uint32_t d = uint32_t{st->seq.tickdelay} + c->param;
    st->seq.tickdelay = static_cast<uint8_t>(d > 255 ? 255 : d);
}

// ---- E5x set finetune: the note of this row plays with finetune (x - 8) * 16
// in place of its sample's; a tone portamento's target is left alone. The sample's relative note comes
// from relpitch, read with the finetune of smaller size where two readings fit.

void finetune0f(playstate *st, chanstate *ch, const rowcell *c) {
    uint32_t note = c->note;
    if (note == 0 || note >= TRS_NOTE_KEYOFF || !ch->mix.active || c->toneporta) return;
    int32_t r = ch->pitch.rel;
    int32_t fine2 = static_cast<int8_t>(r & 255);  // finetune * 2: the low byte, signed
    int32_t rel = r - fine2 + (static_cast<int32_t>(lodigit(c->param)) - 8) * 32;
    ch->pitch.rel = static_cast<int16_t>(rel);
    int32_t p = finenotepitch(st, note - 1u, ch->pitch.rel);
    ch->pitch.base = ch->pitch.cur = ch->tone.target = p;
}

// ---- EDx note delay: the held note starts with the instrument byte of its
// cell, so that byte's defaults and restarts apply now.

void notedelaytickf(playstate *st, chanstate *ch) {
    if (!laterattick(st, ch)) return;
    rowcell c{};
    c.note = ch->cmd.note;
    c.ins = ch->delay.ins;
    c.fx = 255;
    c.vol = ch->delay.vol;
    int32_t target = ch->tone.target;
    if (!ch->delay.off)
        triggerfaithful(st, ch, &c);
    else if (ch->delay.ins == 0 && ch->ptr.ins != nullptr && !hasvolumeenvelope(ch->ptr.ins))
        ch->vol.base = ch->vol.cur =
            0;  // a key-off held back (without instrument byte) silences, without release
    // The held note's start restarts the vibrato's place, as an instrument byte does.
    if (!(ch->vib.wave & 4)) ch->vib.pos = 0;
    // A volume-column tone portamento beside it slides on to its own target.
    if (ch->cmd.vol == TRS_VC_TONEPORTA) ch->tone.target = target;
    // The delayed start restarts the envelopes even without instrument byte;
    // of the volume column's row commands only a set volume comes with it.
    rewindenvelopes(ch);
    if (ch->cmd.vol >= TRS_VC_SETVOL && ch->cmd.vol <= TRS_VC_SETVOLLAST) vcsetvol0(st, ch, &c);
}

}  // extern "C"
