// Volume and panning effects: tremolo, volume slides (plain, fine), set
// volume, tremor, set panning, panning slide, global volume and its slide.
// Settings and slides write the lasting value and its per-tick copy;
// tremolo and tremor only the copy.
#include "fx.h"

extern "C" {

// ---- 7xy tremolo, E7x waveform

void tremolo0(playstate *, chanstate *ch, const rowcell *c) {
    speeddepth0(c->param, &ch->trem.speed, &ch->trem.depth);
}

void tremolotick(playstate *st, chanstate *ch) {
    uint32_t pos = ch->trem.pos;
    int w = st->tab.waves[ch->trem.wave * WAVE_POINTS + pos];
    // Floors; depth 15 swings by up to 60 steps, held within 0..64.
    ch->vol.cur = clampto(ch->vol.cur + ((w * ch->trem.depth) >> TREMOLO_SHIFT), VOL_MAX);
    // Four times the speed digit per tick, twice the vibrato's rate.
    if (!st->seq.newrow) ch->trem.pos = static_cast<uint8_t>(pos + ch->trem.speed);
}

void tremwave0(playstate *, chanstate *ch, const rowcell *c) {
    ch->trem.wave = static_cast<uint8_t>(c->param & 3);
}

// ---- Axy volume slide; 5xy and 6xy share this memory and step

void volslide0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->slide.vol = c->param;
}

void volslidetick(playstate *st, chanstate *ch) {
    int v = ch->vol.base;
    // A set high digit wins: A35 slides up by 3 and ignores the 5.
    if (!st->seq.newrow) v = slideby(ch->slide.vol, v);
    ch->vol.base = ch->vol.cur = clampto(v, VOL_MAX);
}

// ---- Cxx set volume; EAx, EBx fine volume slides with separate memories

void setvol0(playstate *, chanstate *ch, const rowcell *c) {
    ch->vol.base = ch->vol.cur = clampto(c->param, VOL_MAX);
}

void finevolup0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->slide.fineup = c->param;
    ch->vol.base = ch->vol.cur = clampto(ch->vol.base + ch->slide.fineup, VOL_MAX);
}

void finevoldown0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->slide.finedown = c->param;
    ch->vol.base = ch->vol.cur = clampto(ch->vol.base - ch->slide.finedown, VOL_MAX);
}

// ---- Txy tremor: x + 1 ticks sounding, y + 1 ticks muted

void tremor0(playstate *, chanstate *ch, const rowcell *c) {
    uint8_t p = c->param;
    if (p == 0) return;  // the previous cycle and its running count go on
    ch->tremor.len = static_cast<uint8_t>(hidigit(p) + lodigit(p) + 2);
    ch->tremor.on = static_cast<uint8_t>(hidigit(p) + 1);
    ch->tremor.count = 0;
}

void tremortick(playstate *st, chanstate *ch) {
    if (ch->tremor.count >= ch->tremor.on) ch->vol.cur = 0;
    // The row tick and the tick after it share count 0: the first sounding
    // stretch is one tick longer than the later ones.
    if (!st->seq.newrow) {
        ch->tremor.count = static_cast<uint8_t>(ch->tremor.count + 1);
        if (ch->tremor.count == ch->tremor.len) ch->tremor.count = 0;
    }
}

// ---- 8xx, E8x set panning; Pxy panning slide

void setpan0(playstate *, chanstate *ch, const rowcell *c) { ch->pan.base = ch->pan.cur = c->param; }

void setpannibble0(playstate *, chanstate *ch, const rowcell *c) {
    ch->pan.base = ch->pan.cur = static_cast<uint8_t>(c->param * PAN_NIBBLE);
}

void panslide0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->slide.pan = c->param;
}

void panslidetick(playstate *st, chanstate *ch) {
    int p = ch->pan.base;
    if (!st->seq.newrow) {
        // A zero high digit slides right by the low digit; otherwise the high
        // digit slides left and the low digit is ignored.
        p += panslidestep(ch->slide.pan);
    }
    ch->pan.base = ch->pan.cur = clampto(p, PAN_MAX);
}

// ---- Gxx global volume; Hxy global volume slide (memory per channel, value song-wide)

void setglobalvol0(playstate *st, chanstate *, const rowcell *c) {
    st->mix.global = clampto(c->param, VOL_MAX);
}

void gvolslide0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->slide.gvol = c->param;
}

void gvolslidetick(playstate *st, chanstate *ch) {
    int g = st->mix.global;
    if (!st->seq.newrow) g = slideby(ch->slide.gvol, g);
    st->mix.global = clampto(g, VOL_MAX);
}

}  // extern "C"
