// The effect handlers of the faithful mode and the table that lists them:
// where the tracker plays an effect differently from the classic rules, its
// entry here replaces the classic one; every other entry stays classic.
#include <array>

#include "fx.h"

namespace {

constexpr int VOL_MAX = 64;
constexpr int PAN_MAX = 255;

uint8_t hidigit(uint8_t p) { return static_cast<uint8_t>(p >> 4); }
uint8_t lodigit(uint8_t p) { return static_cast<uint8_t>(p & 15); }
uint8_t clampto(int v, int hi) { return static_cast<uint8_t>(v < 0 ? 0 : v > hi ? hi : v); }

// ---- 4xy, 6xy, volume column Bv: the position moves by the whole speed per tick

void vibratotickf(chanstate *ch) {
    int32_t w = curstate->waves[ch->vibwave * 256 + ch->vibpos];
    ch->curpitch = clamppitch(ch->curpitch + ((w * ch->vibdepth) >> 3));
    if (!curstate->newrow) ch->vibpos = static_cast<uint8_t>(ch->vibpos + ch->vibspeed);
}

void vibratovoltickf(chanstate *ch) {
    vibratotickf(ch);
    volslidetick(ch);
}

// ---- E6x pattern loop: a jump back also leaves its row as the start of the
// next pattern, should this one run out before another break names a row.

void patloop0f(chanstate *ch) {
    playstate *st = curstate;
    uint8_t x = st->cellparam;
    if (x == 0) {
        ch->looprow = static_cast<uint8_t>(st->row);
        return;
    }
    if (ch->loopcount == 0) {
        ch->loopcount = x;
    } else {
        ch->loopcount--;
        if (ch->loopcount == 0) return;  // done; the start row stays for a later E6x
    }
    st->nextrow = ch->looprow;
    st->nextorder = st->order;
    st->breakrow = ch->looprow;
}

// ---- Rxy multi retrigger: every y ticks after the row tick; the count runs
// on across rows and each digit keeps its last value when given as 0.

void multiretrig0f(chanstate *ch) {
    uint8_t p = curstate->cellparam;
    if (lodigit(p) != 0) ch->retrigint = lodigit(p);
    if (hidigit(p) != 0) ch->retrigvol = hidigit(p);
}

int retrigvolume(uint8_t x, int v) {
    switch (x) {
    case 1: return v - 1;
    case 2: return v - 2;
    case 3: return v - 4;
    case 4: return v - 8;
    case 5: return v - 16;
    case 6: return (v >> 1) + (v >> 3) + (v >> 4);  // about 2/3, as the tracker shifts
    case 7: return v / 2;
    case 9: return v + 1;
    case 10: return v + 2;
    case 11: return v + 4;
    case 12: return v + 8;
    case 13: return v + 16;
    case 14: return v + (v >> 1);
    case 15: return 2 * v;
    default: return v;
    }
}

void multiretrigtickf(chanstate *ch) {
    if (curstate->newrow || ch->retrigint == 0) return;
    ch->retrigcount = static_cast<uint8_t>(ch->retrigcount + 1);
    if (ch->retrigcount < ch->retrigint) return;
    ch->retrigcount = 0;
    ch->jumppos = 0;
    int v = retrigvolume(ch->retrigvol, ch->vol);
    ch->vol = ch->curvol = clampto(v, VOL_MAX);
}

// ---- Pxy panning slide: a set high digit slides right, else the low digit left

void panslidetickf(chanstate *ch) {
    int p = ch->pan;
    if (!curstate->newrow) {
        uint8_t right = hidigit(ch->panslide);
        p = right != 0 ? p + right : p - lodigit(ch->panslide);
    }
    ch->pan = ch->curpan = clampto(p, PAN_MAX);
}

// ---- E9x retrigger: on the later ticks only; a row's note starts itself

void retrigtickf(chanstate *ch) {
    if (!curstate->newrow && ch->fxtick != 0 && curstate->tick % ch->fxtick == 0) ch->jumppos = 0;
}

// ---- Kxx key off on a later tick

void keyofftickf(chanstate *ch) {
    if (curstate->newrow || curstate->tick != ch->fxtick) return;
    ch->keyon = 0;
    if (ch->instptr != nullptr && !hasvolumeenvelope(ch->instptr)) ch->vol = ch->curvol = 0;
}

// ---- EDx note delay: the held note starts with the instrument byte of its
// cell, so that byte's defaults and restarts apply now.

void notedelaytickf(chanstate *ch) {
    playstate *st = curstate;
    if (st->newrow || st->tick != ch->fxtick) return;
    st->retrig = 0;
    st->cellnote = ch->lastnote;
    st->cellins = ch->delayins;
    st->cellfx = 255;
    st->cellvol = 0;
    triggerfaithful(ch);
}

constexpr std::array<fxhandler, FX_COUNT> faithfultable() {
    std::array<fxhandler, FX_COUNT> t{};
    t[FX_PERTICK + TRS_FX_VIBRATO] = vibratotickf;
    t[FX_PERTICK + TRS_FX_VIBRATOVOL] = vibratovoltickf;
    t[FX_VOLPERTICK + TRS_VC_VIBDEPTH] = vibratotickf;
    t[FX_TICK0 + TRS_FX_E + TRS_EX_PATLOOP] = patloop0f;
    t[FX_TICK0 + TRS_FX_MULTIRETRIG] = multiretrig0f;
    t[FX_PERTICK + TRS_FX_MULTIRETRIG] = multiretrigtickf;
    t[FX_PERTICK + TRS_FX_PANSLIDE] = panslidetickf;
    t[FX_PERTICK + TRS_FX_E + TRS_EX_RETRIG] = retrigtickf;
    t[FX_PERTICK + TRS_FX_KEYOFF] = keyofftickf;
    t[FX_PERTICK + TRS_FX_E + TRS_EX_NOTEDELAY] = notedelaytickf;
    return t;
}

constexpr std::array<fxhandler, FX_COUNT> fxfaithfularr = faithfultable();

}  // namespace

extern "C" const fxhandler *const fxfaithful = fxfaithfularr.data();
