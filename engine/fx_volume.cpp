// Volume and panning effects: tremolo, volume slides (plain, fine), set
// volume, tremor, set panning, panning slide, global volume and its slide.
// Settings and slides write the lasting value and its per-tick copy;
// tremolo and tremor only the copy.
#include "fx.h"

extern "C" {

// ---- 7xy tremolo, E7x waveform

void tremolo0(playstate *st, chanstate *ch) { speeddepth0(st->cellparam, &ch->tremspeed, &ch->tremdepth); }

// The faithful mode plays on the ticks after the row tick only, and the
// volume it leaves lasts (over the row tick and later rows) until a volume
// command: the faithful update reads tremolovol and tremolohold, which the
// classic mode sets unread. Its waveforms are the tracker's: 32 steps a half
// cycle of floor(255 sin), a ramp 8 per step, or 255 (square, and E73 too),
// times the depth digit / 64, added in the first half of the cycle and taken
// away in the second.
void tremolotick(playstate *st, chanstate *ch) {
    uint32_t pos = ch->trempos;
    int v;
    if (!st->faithful) {
        int w = st->waves[ch->tremwave * WAVE_POINTS + pos];
        // Floors; depth 15 swings by up to 60 steps.
        v = ch->curvol + ((w * ch->tremdepth) >> TREMOLO_SHIFT);
    } else {
        if (st->newrow) return;
        uint32_t step = (pos >> 2) & 31u;
        uint32_t wave = ch->tremwave & 3u;
        uint32_t amp = wave == 0 ? trackersine[step] : wave == 1 ? step * 8u : 255u;
        int d = static_cast<int>((amp * ch->tremdepth) >> 8);  // tremdepth holds the digit times 4
        v = ch->vol + ((pos & 0x80) ? -d : d);
    }
    ch->curvol = ch->tremolovol = clampto(v, VOL_MAX);  // held within 0..64
    ch->tremolohold = 1;
    // Four times the speed digit per tick, twice the vibrato's classic rate.
    if (!st->newrow) ch->trempos = static_cast<uint8_t>(pos + ch->tremspeed);
}

// The faithful mode keeps bit 2 (E74..E77: an instrument byte leaves the place alone).
void tremwave0(playstate *st, chanstate *ch) {
    ch->tremwave = static_cast<uint8_t>(st->cellparam & (st->faithful ? 7 : 3));
}

// ---- Axy volume slide; 5xy and 6xy share this memory and step

void volslide0(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->volslide = st->cellparam;
}

void volslidetick(playstate *st, chanstate *ch) {
    int v = ch->vol;
    // A set high digit wins: A35 slides up by 3 and ignores the 5.
    if (!st->newrow) v = slideby(ch->volslide, v);
    ch->vol = ch->curvol = clampto(v, VOL_MAX);
}

// ---- Cxx set volume; EAx, EBx fine volume slides with separate memories

void setvol0(playstate *st, chanstate *ch) {
    ch->vol = ch->curvol = clampto(st->cellparam, VOL_MAX);
}

void finevolup0(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->finevolup = st->cellparam;
    ch->vol = ch->curvol = clampto(ch->vol + ch->finevolup, VOL_MAX);
}

void finevoldown0(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->finevoldown = st->cellparam;
    ch->vol = ch->curvol = clampto(ch->vol - ch->finevoldown, VOL_MAX);
}

// ---- Txy tremor: x + 1 ticks sounding, y + 1 ticks muted

void tremor0(playstate *st, chanstate *ch) {
    uint8_t p = st->cellparam;
    if (p == 0) return;  // the previous cycle and its running count go on
    ch->tremorlen = static_cast<uint8_t>(hidigit(p) + lodigit(p) + 2);
    ch->tremoron = static_cast<uint8_t>(hidigit(p) + 1);
    ch->tremorcount = 0;
}

void tremortick(playstate *st, chanstate *ch) {
    if (ch->tremorcount >= ch->tremoron) ch->curvol = 0;
    // The row tick and the tick after it share count 0: the first sounding
    // stretch is one tick longer than the later ones.
    if (!st->newrow) {
        ch->tremorcount = static_cast<uint8_t>(ch->tremorcount + 1);
        if (ch->tremorcount == ch->tremorlen) ch->tremorcount = 0;
    }
}

// ---- 8xx, E8x set panning; Pxy panning slide

void setpan0(playstate *st, chanstate *ch) { ch->pan = ch->curpan = st->cellparam; }

void setpannibble0(playstate *st, chanstate *ch) {
    ch->pan = ch->curpan = static_cast<uint8_t>(st->cellparam * PAN_NIBBLE);
}

void panslide0(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->panslide = st->cellparam;
}

void panslidetick(playstate *st, chanstate *ch) {
    int p = ch->pan;
    if (!st->newrow) {
        // A zero high digit slides right by the low digit; otherwise the high
        // digit slides left and the low digit is ignored. The faithful mode
        // slides the other way, as the tracker does.
        uint8_t hi = hidigit(ch->panslide);
        int d = hi == 0 ? ch->panslide : -hi;
        p = st->faithful ? p - d : p + d;
    }
    ch->pan = ch->curpan = clampto(p, PAN_MAX);
}

// ---- Gxx global volume; Hxy global volume slide (memory per channel, value song-wide)

void setglobalvol0(playstate *st, chanstate *) {
    st->globalvol = clampto(st->cellparam, VOL_MAX);
}

void gvolslide0(playstate *st, chanstate *ch) {
    if (st->cellparam != 0) ch->gvolslide = st->cellparam;
}

void gvolslidetick(playstate *st, chanstate *ch) {
    int g = st->globalvol;
    if (!st->newrow) g = slideby(ch->gvolslide, g);
    st->globalvol = clampto(g, VOL_MAX);
}

}  // extern "C"
