// Pitch effects: arpeggio, portamentos (plain, fine, extra fine, tone), vibrato,
// glissando and vibrato waveform. Larger pitch = lower tone in both modes, so
// "up" subtracts. Slides write pitch and curpitch; modulations only curpitch.
#include "fx.h"

extern "C" {

static bool linearmode() { return (curstate->hdr.flags & TRS_FLAG_LINEAR) != 0; }

static uint8_t hidigit(uint8_t p) { return static_cast<uint8_t>(p >> 4); }
static uint8_t lodigit(uint8_t p) { return static_cast<uint8_t>(p & 15); }

// Semitone = 256 pitch units in linear mode.
constexpr int32_t SEMITONE = 256;
// Portamento parameters are in 1/16 semitone; extra fine ones in 1/64.
constexpr int32_t PORTA_UNIT = 16;
constexpr int32_t XFINE_UNIT = 4;

// ---- 0xy arpeggio

void arpeggio0(chanstate *ch) {
    uint8_t p = curstate->cellparam;
    if (p == 0) {  // a plain note cell: no arpeggio runs on this row
        ch->fxcmd = 255;
        return;
    }
    ch->arpoffs[0] = 0;
    ch->arpoffs[1] = hidigit(p);
    ch->arpoffs[2] = lodigit(p);
    // arpstep carries on from the previous row; only a note start resets it.
}

void arpeggiotick(chanstate *ch) {
    uint8_t k = ch->arpoffs[ch->arpstep];
    if (linearmode()) {
        ch->curpitch = clamppitch(ch->curpitch - k * SEMITONE);
    } else {
        // Raise the period by k semitones: period * 2^(-k/12), truncated.
        uint64_t q = static_cast<uint64_t>(static_cast<uint32_t>(ch->curpitch)) * pitchtab256[k];
        ch->curpitch = clamppitch(static_cast<int32_t>(static_cast<uint32_t>(q >> 15)));
    }
    ch->arpstep = static_cast<uint8_t>(ch->arpstep + 1 == 3 ? 0 : ch->arpstep + 1);
}

// ---- 1xx, 2xx portamento up and down: separate memories

void portaup0(chanstate *ch) {
    if (curstate->cellparam != 0) ch->portaup = curstate->cellparam * PORTA_UNIT;
}

void portauptick(chanstate *ch) {
    if (curstate->newrow) return;
    ch->pitch = clamppitch(ch->pitch - ch->portaup);
    ch->curpitch = ch->pitch;
}

void portadown0(chanstate *ch) {
    if (curstate->cellparam != 0) ch->portadown = curstate->cellparam * PORTA_UNIT;
}

void portadowntick(chanstate *ch) {
    if (curstate->newrow) return;
    ch->pitch = clamppitch(ch->pitch + ch->portadown);
    ch->curpitch = ch->pitch;
}

// ---- E1x, E2x fine portamento; X1y, X2y extra fine portamento (row tick only)

void fineportaup0(chanstate *ch) {
    if (curstate->cellparam != 0) ch->fineportaup = curstate->cellparam;
    ch->pitch = clamppitch(ch->pitch - ch->fineportaup * PORTA_UNIT);
    ch->curpitch = ch->pitch;
}

void fineportadown0(chanstate *ch) {
    if (curstate->cellparam != 0) ch->fineportadown = curstate->cellparam;
    ch->pitch = clamppitch(ch->pitch + ch->fineportadown * PORTA_UNIT);
    ch->curpitch = ch->pitch;
}

void xfineporta0(chanstate *ch) {
    uint8_t x = hidigit(curstate->cellparam), y = lodigit(curstate->cellparam);
    if (x == TRS_XFINE_UP) {
        if (y != 0) ch->xfineportaup = y;
        ch->pitch = clamppitch(ch->pitch - ch->xfineportaup * XFINE_UNIT);
    } else if (x == TRS_XFINE_DOWN) {
        if (y != 0) ch->xfineportadown = y;
        ch->pitch = clamppitch(ch->pitch + ch->xfineportadown * XFINE_UNIT);
    } else {
        return;  // X0y, X3y..XFy do nothing
    }
    ch->curpitch = ch->pitch;
}

// ---- 3xx tone portamento (speed shared with volume column Fv), E3x glissando

void toneporta0(chanstate *ch) {
    if (curstate->cellparam != 0) ch->portaspeed = curstate->cellparam * PORTA_UNIT;
}

// The period of the note nearest to p among the 96 notes of the current
// sample; ties go to the lowest note index.
static int32_t nearestperiod(int32_t p, int16_t relpitch) {
    int32_t best = 0;
    uint32_t bestdist = UINT32_MAX;
    for (uint32_t n = 0; n < TRS_NOTES; n++) {
        int32_t q = notepitch(n, relpitch);
        // The distance is the absolute difference |q - p|.
        int64_t d = static_cast<int64_t>(q) - p;
        uint32_t dist = static_cast<uint32_t>(d < 0 ? -d : d);
        if (dist < bestdist) {
            bestdist = dist;
            best = q;
        }
    }
    return best;
}

void toneportatick(chanstate *ch) {
    int32_t p = ch->pitch;
    int32_t target = ch->portatarget;
    if (!curstate->newrow && p != target) {
        // Moves only towards a target the trigger computed: not clamped.
        if (p > target) {
            p = p - ch->portaspeed < target ? target : p - ch->portaspeed;
        } else {
            p = p + ch->portaspeed > target ? target : p + ch->portaspeed;
        }
    }
    ch->pitch = p;
    if (ch->glissando == 0) {
        ch->curpitch = p;
    } else if (linearmode()) {
        // Round p + relpitch to a whole semitone, halves towards the lower tone.
        int32_t r = ch->relpitch;
        ch->curpitch = ((p + r + SEMITONE / 2) & ~(SEMITONE - 1)) - r;
    } else {
        ch->curpitch = nearestperiod(p, ch->relpitch);
    }
}

void glissando0(chanstate *ch) { ch->glissando = curstate->cellparam; }

// ---- 4xy vibrato (speed and depth shared with volume column Av, Bv), E4x waveform

void vibrato0(chanstate *ch) {
    uint8_t x = hidigit(curstate->cellparam), y = lodigit(curstate->cellparam);
    if (y != 0) ch->vibdepth = static_cast<uint8_t>(y * 4);
    if (x != 0) ch->vibspeed = static_cast<uint8_t>(x * 4);
}

void vibratotick(chanstate *ch) {
    int32_t w = curstate->waves[ch->vibwave * 256 + ch->vibpos];
    // Floors: a negative swing rounds away from zero. Depth 15 peaks at +-480.
    ch->curpitch = clamppitch(ch->curpitch + ((w * ch->vibdepth) >> 3));
    // Twice the speed digit per tick; the position wraps at 256.
    if (!curstate->newrow) ch->vibpos = static_cast<uint8_t>(ch->vibpos + ch->vibspeed / 2);
}

void vibwave0(chanstate *ch) { ch->vibwave = static_cast<uint8_t>(curstate->cellparam & 3); }

// ---- 5xy, 6xy: the pitch step with its own memories, then the volume slide

void toneportavoltick(chanstate *ch) {
    toneportatick(ch);
    volslidetick(ch);
}

void vibratovoltick(chanstate *ch) {
    vibratotick(ch);
    volslidetick(ch);
}

}  // extern "C"
