// The sixteen volume-column commands of the classic rules, which the other
// rule sets keep where they play them the same. Tick-0 handlers read the low
// nibble of the cell's volume byte; the high nibble is cmd.vol.
#include "fx.h"

extern "C" {

constexpr int VOLCOL_PORTA = 256;  // Fv: like 3xx with parameter v * 16

void fxnone(playstate *, chanstate *, const rowcell *) {}
void ticknone(playstate *, chanstate *) {}

// ---- volume column, tick 0

// 0x10..0x50 set the volume to byte - 16; 0x51..0x5F are held at 64.
void vcsetvol0(playstate *, chanstate *ch, const rowcell *c) {
    ch->vol.base = ch->vol.cur = clampto((ch->cmd.vol - TRS_VC_SETVOL) * 16 + lodigit(c->vol), VOL_MAX);
}

// 6v, 7v, Dv, Ev share one amount, stored even when 0: 0x60 slides by nothing.
void vcslide0(playstate *, chanstate *ch, const rowcell *c) { ch->slide.volcol = lodigit(c->vol); }

// 8v takes v away from the volume, 9v adds it.
void vcfine0(playstate *, chanstate *ch, const rowcell *c) {
    int v = ch->cmd.vol == TRS_VC_FINEUP ? lodigit(c->vol) : -lodigit(c->vol);
    ch->vol.base = ch->vol.cur = clampto(ch->vol.base + v, VOL_MAX);
}

void vcvibspeed0(playstate *, chanstate *ch, const rowcell *c) {
    if (lodigit(c->vol) != 0) ch->vib.speed = static_cast<uint8_t>(lodigit(c->vol) * MOD_DIGITSCALE);
}

void vcvibdepth0(playstate *, chanstate *ch, const rowcell *c) {
    if (lodigit(c->vol) != 0) ch->vib.depth = static_cast<uint8_t>(lodigit(c->vol) * MOD_DIGITSCALE);
}

void vcsetpan0(playstate *, chanstate *ch, const rowcell *c) {
    ch->pan.base = ch->pan.cur = static_cast<uint8_t>(lodigit(c->vol) * PAN_NIBBLE);
}

void vcportaspeed0(playstate *, chanstate *ch, const rowcell *c) {
    if (lodigit(c->vol) != 0) ch->tone.speed = lodigit(c->vol) * VOLCOL_PORTA;
}

// ---- volume column, per tick: the value moves on later ticks only, but the
// lasting field and its copy are written on every tick.

// v moved by delta on a later tick, held within 0..hi.
static uint8_t slidestep(const playstate *st, int v, int delta, int hi) {
    return clampto(st->seq.newrow ? v : v + delta, hi);
}

// 6v, 7v slide the volume down and up, Dv, Ev the panning left and right.
void vcslidetick(playstate *st, chanstate *ch) {
    uint8_t c = ch->cmd.vol;
    int d = c == TRS_VC_SLIDEUP || c == TRS_VC_PANRIGHT ? ch->slide.volcol : -ch->slide.volcol;
    if (c >= TRS_VC_PANLEFT)
        ch->pan.base = ch->pan.cur = slidestep(st, ch->pan.base, d, PAN_MAX);
    else
        ch->vol.base = ch->vol.cur = slidestep(st, ch->vol.base, d, VOL_MAX);
}

}  // extern "C"
