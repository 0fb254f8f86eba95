// Pitch effects: arpeggio, portamentos (plain, fine, extra fine, tone), vibrato,
// glissando and vibrato waveform, by the classic rules. Larger pitch = lower
// tone in both frequency modes, so "up" subtracts. Slides write pitch and
// pitch.cur (through the rule set's slide); modulations only pitch.cur.
#include "fx.h"

extern "C" {

// Portamento parameters are in 1/16 semitone; extra fine ones in 1/64.
constexpr int32_t PORTA_UNIT = 16;
constexpr int32_t XFINE_UNIT = 4;

// ---- 0xy arpeggio

void arpeggio0(playstate *, chanstate *ch, const rowcell *c) {
    uint8_t p = c->param;
    if (p == 0) {  // a plain note cell: no arpeggio runs on this row
        ch->cmd.fx = 255;
        return;
    }
    ch->arp.offs[0] = 0;
    ch->arp.offs[1] = hidigit(p);
    ch->arp.offs[2] = lodigit(p);
    // arp.step carries on from the previous row; only a note start resets it.
}

void arpeggiotick(playstate *st, chanstate *ch) {
    uint8_t k = ch->arp.offs[ch->arp.step];
    if (linearmode(st)) {
        ch->pitch.cur = clamppitch(st, ch->pitch.cur - k * SEMITONE);
    } else {
        // Raise the period by k semitones: period * 2^(-k/12), truncated.
        uint64_t q = static_cast<uint64_t>(static_cast<uint32_t>(ch->pitch.cur)) * pitchtab256[k];
        ch->pitch.cur = clamppitch(st, static_cast<int32_t>(static_cast<uint32_t>(q >> PITCHTAB_FRACBITS)));
    }
    ch->arp.step = static_cast<uint8_t>(ch->arp.step + 1 == 3 ? 0 : ch->arp.step + 1);
}

// Every slide moves the pitch it plays from, under the rule set's bounds.
static void slidepitch(playstate *st, chanstate *ch, int32_t d) { st->rules->slidepitch(st, ch, d); }

// ---- 1xx, 2xx portamento up and down: separate memories

void portaup0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->porta.up = c->param * PORTA_UNIT;
}

void portauptick(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) slidepitch(st, ch, -ch->porta.up);
}

void portadown0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->porta.down = c->param * PORTA_UNIT;
}

void portadowntick(playstate *st, chanstate *ch) {
    if (!st->seq.newrow) slidepitch(st, ch, ch->porta.down);
}

// ---- E1x, E2x fine portamento; X1y, X2y extra fine portamento (row tick only)

void fineportaup0(playstate *st, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->porta.fineup = c->param;
    slidepitch(st, ch, -ch->porta.fineup * PORTA_UNIT);
}

void fineportadown0(playstate *st, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->porta.finedown = c->param;
    slidepitch(st, ch, ch->porta.finedown * PORTA_UNIT);
}

void xfineporta0(playstate *st, chanstate *ch, const rowcell *c) {
    uint8_t x = hidigit(c->param), y = lodigit(c->param);
    if (x == TRS_XFINE_UP) {
        if (y != 0) ch->porta.xfineup = y;
        slidepitch(st, ch, -ch->porta.xfineup * XFINE_UNIT);
    } else if (x == TRS_XFINE_DOWN) {
        if (y != 0) ch->porta.xfinedown = y;
        slidepitch(st, ch, ch->porta.xfinedown * XFINE_UNIT);
    }  // X0y, X3y..XFy do nothing
}

// ---- 3xx tone portamento (speed shared with volume column Fv), E3x glissando

void toneporta0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->tone.speed = c->param * PORTA_UNIT;
}

// The period of the note nearest to p among the 96 notes of the current
// sample; ties go to the lowest note index.
int32_t nearestperiod(const playstate *st, int32_t p, int16_t relpitch) {
    int32_t best = 0;
    uint32_t bestdist = UINT32_MAX;
    for (uint32_t n = 0; n < TRS_NOTES; n++) {
        int32_t q = notepitch(st, n, relpitch);
        // |q - p|: the larger less the smaller is exact in 32 unsigned bits.
        uint32_t dist = q > p ? static_cast<uint32_t>(q) - static_cast<uint32_t>(p)
                              : static_cast<uint32_t>(p) - static_cast<uint32_t>(q);
        if (dist < bestdist) {
            bestdist = dist;
            best = q;
        }
    }
    return best;
}

void toneportatick(playstate *st, chanstate *ch) {
    int32_t p = ch->pitch.base;
    int32_t target = ch->tone.target;
    if (!st->seq.newrow && p != target) {
        // Moves only towards a target the trigger computed: not clamped.
        if (p > target) {
            p = p - ch->tone.speed < target ? target : p - ch->tone.speed;
        } else {
            p = p + ch->tone.speed > target ? target : p + ch->tone.speed;
        }
    }
    ch->pitch.base = p;
    if (ch->tone.gliss == 0) {
        ch->pitch.cur = p;
    } else if (linearmode(st)) {
        // Round p + relpitch to a whole semitone, halves towards the lower tone.
        int32_t r = ch->pitch.rel;
        ch->pitch.cur = ((p + r + SEMITONE / 2) & ~(SEMITONE - 1)) - r;
    } else {
        ch->pitch.cur = nearestperiod(st, p, ch->pitch.rel);
    }
}

void glissando0(playstate *, chanstate *ch, const rowcell *c) { ch->tone.gliss = c->param; }

// ---- 4xy vibrato (speed and depth shared with volume column Av, Bv), E4x waveform

void vibrato0(playstate *, chanstate *ch, const rowcell *c) {
    speeddepth0(c->param, &ch->vib.speed, &ch->vib.depth);
}

void vibratotick(playstate *st, chanstate *ch) {
    // Floors: a negative swing rounds away from zero. Depth 15 peaks at +-480.
    int32_t swing =
        (st->tab.waves[ch->vib.wave * WAVE_POINTS + ch->vib.pos] * ch->vib.depth) >> VIBRATO_SHIFT;
    ch->pitch.cur = clamppitch(st, ch->pitch.cur + swing);
    // Twice the speed digit per tick; the position wraps at 256.
    if (!st->seq.newrow) ch->vib.pos = static_cast<uint8_t>(ch->vib.pos + ch->vib.speed / 2);
}

void vibwave0(playstate *, chanstate *ch, const rowcell *c) {
    ch->vib.wave = static_cast<uint8_t>(c->param & 3);
}

// ---- 5xy, 6xy: the pitch step with its own memories, then the volume slide

void toneportavoltick(playstate *st, chanstate *ch) {
    toneportatick(st, ch);
    volslidetick(st, ch);
}

void vibratovoltick(playstate *st, chanstate *ch) {
    vibratotick(st, ch);
    volslidetick(st, ch);
}

}  // extern "C"
