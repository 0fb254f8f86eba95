// The Scream Tracker 3 rule set's commands. Each gets the parameter after the
// row tick's memory (a 0 replaced by the last non-zero one where the tracker
// does so); the per-tick steps skip the row's first tick, on which the fine
// forms act, and a pattern delay's repeats of the row count as first ticks too.
#include "s3mrules.h"

namespace {

// The first tick of a row or of its repeat under a pattern delay; the row tick
// itself has run the row handlers already.
bool firsttick(const playstate *st) { return st->seq.tick == 0; }

// Dxy: the fine forms on first ticks, the others on the later ticks (on every
// tick with fast slides); D0F and DF0 slide on every tick. first tells the
// row's first tick; combined (Kxy, Lxy) leaves every first tick alone.
void volslide(playstate *st, chanstate *ch, bool first, bool combined) {
    const uint8_t p = ch->slide.vol, x = hidigit(p), y = lodigit(p);
    const bool always = !first || !combined;
    int d;
    if (y == 0x0F && x == 0)
        d = always ? -15 : 0;
    else if (x == 0x0F && y == 0)
        d = always ? 15 : 0;
    else if (y == 0x0F)
        d = first && !combined ? x : 0;
    else if (x == 0x0F)
        d = first && !combined ? -y : 0;
    else if (!first || (!combined && (st->hdr.flags & TRS_FLAG_S3MFASTSLIDES)))
        d = y != 0 ? -y : x;
    else
        d = 0;
    if (d != 0) ch->vol.base = ch->vol.cur = clampto(ch->vol.base + d, VOL_MAX);
}

void vibratostep(playstate *st, chanstate *ch) {
    if (firsttick(st)) return;
    const int w = st->tab.waves[(ch->vib.wave & 3) * WAVE_POINTS + ch->vib.pos];
    const int32_t d = (w * ch->s3m.vibdepth) >> (ch->s3m.finevib ? 5 : 3);
    ch->pitch.cur = ch->pitch.base + d;
    ch->vib.pos = static_cast<uint8_t>(ch->vib.pos + ch->vib.speed);
}

void toneportastep(playstate *st, chanstate *ch) {
    if (ch->pitch.base == 0) return;
    int32_t p = ch->pitch.base;
    if (!firsttick(st)) {
        const int32_t t = ch->tone.target, s = ch->tone.speed;
        p = p < t ? (p + s > t ? t : p + s) : (p - s < t ? t : p - s);
        ch->pitch.base = ch->pitch.cur = p;
    }
    if (ch->tone.gliss == 0) return;
    // Glissando (S11): the output steps by semitones, the nearest note's period.
    int32_t best = p, dist = INT32_MAX;
    for (uint32_t n = 0; n < TRS_NOTES; n++) {
        const int32_t q = s3mperiod(n, ch->s3m.c2spd), d = q > p ? q - p : p - q;
        if (d < dist) {
            dist = d;
            best = q;
        }
    }
    ch->pitch.cur = best;
}

// The tracker's waveform numbers (sine, ramp down, square, random) as the
// engine's tables (sine, ramp up, square, ramp down); random plays the sine.
uint8_t wave(uint8_t x) {
    static const uint8_t table[4] = {0, 3, 2, 0};
    return static_cast<uint8_t>(table[x & 3] | (x & 4));
}

}  // namespace

extern "C" {

void s3mspeed0(playstate *st, chanstate *, const rowcell *c) {
    if (c->param >= 32)
        st->seq.tempo = c->param;
    else if (c->param != 0)
        st->seq.speed = c->param;
}

void s3mspeedhigh0(playstate *st, chanstate *, const rowcell *c) {
    if (c->param != 0) st->seq.speed = c->param;
}

void s3mvolslide0(playstate *st, chanstate *ch, const rowcell *c) {
    ch->slide.vol = c->param;
    volslide(st, ch, true, false);
}

void s3mvolslidetick(playstate *st, chanstate *ch) {
    if (st->seq.newrow) return;
    volslide(st, ch, firsttick(st), false);
}

// Exx, Fxx: xx below E0 slides by 4 xx a tick, Fx by 4 x and Ex by x once.
static void porta0(playstate *st, chanstate *ch, uint8_t p, int32_t sign) {
    ch->s3m.slideper = 0;
    ch->s3m.slidefine = 0;
    if (p >= 0xF0)
        ch->s3m.slidefine = sign * 4 * lodigit(p);
    else if (p >= 0xE0)
        ch->s3m.slidefine = sign * lodigit(p);
    else
        ch->s3m.slideper = sign * 4 * p;
    if (ch->s3m.slidefine != 0) s3mslide(st, ch, ch->s3m.slidefine);
}

void s3mportadown0(playstate *st, chanstate *ch, const rowcell *c) { porta0(st, ch, c->param, 1); }
void s3mportaup0(playstate *st, chanstate *ch, const rowcell *c) { porta0(st, ch, c->param, -1); }

void s3mportatick(playstate *st, chanstate *ch) {
    if (st->seq.newrow || ch->pitch.base == 0) return;
    if (firsttick(st)) {
        if (ch->s3m.slidefine != 0) s3mslide(st, ch, ch->s3m.slidefine);
        return;
    }
    if (ch->s3m.slideper != 0) s3mslide(st, ch, ch->s3m.slideper);
}

void s3mtoneporta0(playstate *, chanstate *ch, const rowcell *c) {
    if (c->param != 0) ch->tone.speed = 4 * c->param;
}

void s3mtoneportatick(playstate *st, chanstate *ch) { toneportastep(st, ch); }

void s3mvibrato0(playstate *, chanstate *ch, const rowcell *c) {
    // Hxy and Uxy keep one memory of each digit.
    if (lodigit(c->param) != 0) ch->s3m.vibdepth = lodigit(c->param);
    if (hidigit(c->param) != 0) ch->vib.speed = static_cast<uint8_t>(hidigit(c->param) * MOD_DIGITSCALE);
    ch->s3m.finevib = c->fx == TRS_S3M_FINEVIBRATO;
}

void s3mvibratotick(playstate *st, chanstate *ch) { vibratostep(st, ch); }

void s3mtremor0(playstate *, chanstate *ch, const rowcell *c) {
    ch->tremor.on = static_cast<uint8_t>(hidigit(c->param) + 1);
    ch->tremor.len = static_cast<uint8_t>(hidigit(c->param) + lodigit(c->param) + 2);
}

void s3mtremortick(playstate *st, chanstate *ch) {
    if (firsttick(st)) return;
    if (ch->tremor.count >= ch->tremor.len) ch->tremor.count = 0;
    if (ch->tremor.count >= ch->tremor.on) ch->vol.cur = 0;
    ch->tremor.count++;
}

void s3marpeggio0(playstate *, chanstate *ch, const rowcell *c) {
    ch->arp.offs[0] = 0;
    ch->arp.offs[1] = hidigit(c->param);
    ch->arp.offs[2] = lodigit(c->param);
    ch->s3m.arpperiod = ch->pitch.base;
}

void s3marpeggiotick(playstate *st, chanstate *ch) {
    if (ch->pitch.base == 0) return;
    uint32_t n = ch->s3m.note + ch->arp.offs[st->seq.tick % 3];
    if (n > TRS_NOTES - 1) n = TRS_NOTES - 1;
    ch->pitch.cur = ch->s3m.arpperiod = s3mperiod(n, ch->s3m.c2spd);
}

void s3mvibvol0(playstate *, chanstate *ch, const rowcell *c) {
    ch->slide.vol = c->param;
    ch->s3m.finevib = 0;  // Kxy's vibrato is Hxy's, whichever came last
}

// Kxy and Lxy with a fine slide's parameter do nothing at all: neither slide
// acts on a later tick, nor the vibrato or portamento beside it.
static bool finecombined(uint8_t p) {
    const uint8_t x = hidigit(p), y = lodigit(p);
    return (x == 0x0F && y != 0 && y != 0x0F) || (y == 0x0F && x != 0 && x != 0x0F) || p == 0xFF;
}

void s3mvibvoltick(playstate *st, chanstate *ch) {
    // The slides of Kxy and Lxy leave the first tick alone.
    if (finecombined(ch->slide.vol)) return;
    if (!firsttick(st)) volslide(st, ch, false, true);
    vibratostep(st, ch);
}

void s3mportavol0(playstate *, chanstate *ch, const rowcell *c) { ch->slide.vol = c->param; }

void s3mportavoltick(playstate *st, chanstate *ch) {
    if (finecombined(ch->slide.vol)) return;
    if (!firsttick(st)) volslide(st, ch, false, true);
    toneportastep(st, ch);
}

void s3mretrig0(playstate *, chanstate *ch, const rowcell *c) {
    ch->retrig.vol = hidigit(c->param);
    ch->retrig.interval = lodigit(c->param);
}

void s3mretrigtick(playstate *st, chanstate *ch) {
    if (firsttick(st) || ch->retrig.interval == 0 || ch->s3m.cut) return;
    if (++ch->retrig.count < ch->retrig.interval) return;
    ch->retrig.count = 0;
    // The sample from its start at the pitch it has now.
    s3mrestart(st, ch, 0);
    if (ch->retrig.vol != 0 && ch->retrig.vol != 8)
        ch->vol.base = ch->vol.cur = clampto(retrigvolume(ch->retrig.vol, ch->vol.base), VOL_MAX);
}

void s3mtremolo0(playstate *, chanstate *ch, const rowcell *c) {
    if (lodigit(c->param) != 0) ch->trem.depth = lodigit(c->param);
    if (hidigit(c->param) != 0) ch->trem.speed = static_cast<uint8_t>(hidigit(c->param) * MOD_DIGITSCALE);
}

void s3mtremolotick(playstate *st, chanstate *ch) {
    if (firsttick(st)) return;
    const int w = st->tab.waves[(ch->trem.wave & 3) * WAVE_POINTS + ch->trem.pos];
    ch->vol.cur = clampto(ch->vol.base + ((w * ch->trem.depth) >> 4), VOL_MAX);
    ch->trem.pos = static_cast<uint8_t>(ch->trem.pos + ch->trem.speed);
}

void s3mglobalvol0(playstate *st, chanstate *, const rowcell *c) {
    if (c->param <= VOL_MAX) st->mix.global = c->param;
}

void s3mpan0(playstate *, chanstate *ch, const rowcell *c) { ch->pan.base = ch->pan.cur = c->param; }

void s3msmem0(playstate *st, chanstate *ch, const rowcell *c) {
    // S00 runs the S command the memory holds.
    const uint8_t m = ch->s3m.mem, f = trs_s3m_scommand(m >> 4);
    if (f == 0 || f == TRS_S3M_SDELAY) return;
    rowcell e = *c;
    e.fx = f;
    e.param = lodigit(m);
    ch->cmd.fx = f;
    fxrow(st->rules, f)(st, ch, &e);
}

void s3mglissando0(playstate *, chanstate *ch, const rowcell *c) { ch->tone.gliss = c->param; }

void s3mfinetune0(playstate *, chanstate *ch, const rowcell *c) {
    // The C-4 rates of the 16 finetunes, 8363 at 0.
    static const uint16_t rates[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                       7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};
    ch->s3m.c2spd = rates[c->param & 15];
    if (c->note != 0 && c->note <= TRS_NOTES)
        ch->pitch.base = ch->pitch.cur = s3mperiod(ch->s3m.note, ch->s3m.c2spd);
}

void s3mvibwave0(playstate *, chanstate *ch, const rowcell *c) { ch->vib.wave = wave(c->param); }
void s3mtremwave0(playstate *, chanstate *ch, const rowcell *c) { ch->trem.wave = wave(c->param); }

void s3mpannibble0(playstate *, chanstate *ch, const rowcell *c) {
    ch->pan.base = ch->pan.cur = static_cast<uint8_t>(lodigit(c->param) * PAN_NIBBLE);
}

void s3mcut0(playstate *, chanstate *ch, const rowcell *c) { ch->cmd.tick = c->param; }

void s3mcuttick(playstate *st, chanstate *ch) {
    // SC0 does nothing.
    if (ch->cmd.tick == 0 || st->seq.tick != ch->cmd.tick) return;
    ch->mix.active = 0;
    ch->s3m.cut = 1;
}

void s3mdelaytick(playstate *st, chanstate *ch) {
    if (ch->cmd.tick == 0 || st->seq.tick != ch->cmd.tick || ch->s3m.delaynote == 0xFF) return;
    rowcell c{};
    c.note = ch->s3m.delaynote;
    c.ins = ch->s3m.delayins;
    c.vol = ch->s3m.delayvol;
    ch->s3m.delaynote = 0xFF;
    s3mtrigger(st, ch, c.note, c.ins, false, c.ins ? 0 : ch->s3m.offset);
    s3msetvol(ch, c.vol);
    ch->pitch.cur = ch->pitch.base;
}

void s3mpatdelay0(playstate *st, chanstate *, const rowcell *c) {
    // Only the first row delay of a row counts.
    if (st->seq.patdelay == 0) st->seq.patdelay = c->param;
}

}  // extern "C"
