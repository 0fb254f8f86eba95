// The per-tick update's stages that the rule sets share: volume scaling and
// fadeout, the classic volume and panning envelopes, the autovibrato, and the
// mixer's final volume, panning and classic step; and the update itself,
// which runs the loaded rule set's stages in its order.
#include "internal.h"

namespace {

// Takes the envelope's value for this tick and moves it on by one tick.
// The result may leave 0..64 only when a carried tick count overshoots a short
// loop-start segment; callers take what they store modulo 256.
int32_t envtick(const envview &e, uint32_t &pos, uint16_t &tick, uint8_t keyon) {
    // Loop step: leaving the loop-end point goes to the loop start, keeping the
    // tick count, which then counts within the loop-start segment. A loop start
    // past the last point is held at the last point so the position stays
    // inside the envelope.
    if (pos == e.loopend && tick != 0) pos = e.loopstart <= e.last ? e.loopstart : e.last;
    const envpoint &p = e.pts[pos];
    bool hold = tick == 0 && keyon == 1 && pos == e.sustain;
    if (pos == e.last) {
        // A loop that ends on the last point still counts its ticks there, so
        // the loop step above takes it on the next tick.
        if (e.loopend == e.last && !hold) tick = static_cast<uint16_t>(tick + 1);
        return p.value;
    }
    return envsegment(e, pos, tick, !hold);
}

}  // namespace

int32_t envsegment(const envview &e, uint32_t &pos, uint16_t &tick, bool move) {
    const envpoint &p = e.pts[pos];
    const envpoint &nx = e.pts[pos + 1];
    // Values 0..64 (the module check) times a 16-bit tick: 23 bits with the
    // sign, so 32 bits hold it; the division truncates toward 0.
    int32_t v = p.value + (int32_t{nx.value} - p.value) * tick / p.delta;
    if (move) {
        tick = static_cast<uint16_t>(tick + 1);
        if (tick >= p.delta) {
            tick = 0;
            pos++;
        }
    }
    return v;
}

extern "C" {

void updatechannel(playstate *st, chanstate *ch) { st->rules->update(st, ch); }

// Volume scaling, 8-bit between the stages as the mix expects; the result is
// on the mixer's scale of 128 = full, twice the volume's 64.
void scalestage(playstate *st, chanstate *ch) {
    if (ch->instptr == nullptr) return;
    uint32_t a = (uint32_t{ch->curvol} * st->mastervol >> MASTERVOL_FRACBITS) & 0xFF;
    uint32_t b = a * st->globalvol;
    ch->curvol = static_cast<uint8_t>(b * ch->fadevol >> (GLOBALVOL_FRACBITS + FADE_FRACBITS - 1));
}

// Fadeout of a released note.
void fadestage(playstate *, chanstate *ch) {
    const trsinstr *r = ch->instptr;
    if (r != nullptr && ch->keyon == 0)
        ch->fadevol = ch->fadevol > r->fadeout ? static_cast<uint16_t>(ch->fadevol - r->fadeout) : 0;
}

void classicenvstage(playstate *, chanstate *ch) {
    if (ch->instptr != nullptr) envelopes(ch, ch->instptr, envtick, 0);
}

// Autovibrato: waveform x depth / 16, wrapped to a signed byte, scaled by the sweep.
void autovibstage(playstate *st, chanstate *ch) {
    const trsinstr *r = ch->instptr;
    if (r == nullptr) return;
    int32_t w = st->waves[r->avtype * WAVE_POINTS + ch->avibpos];
    int32_t av = static_cast<int8_t>((w * static_cast<int8_t>(r->avdepth)) >> AUTOVIB_SHIFT);
    if (ch->avibsweep < r->avsweep) {
        av = av * ch->avibsweep / r->avsweep;
        ch->avibsweep++;
    }
    ch->curpitch = clamppitch(st, ch->curpitch - av);
    ch->avibpos = static_cast<uint8_t>(ch->avibpos + r->avrate);
}

void mixvaluestage(playstate *st, chanstate *ch) {
    // A muted channel moves on as ever but mixes nothing. The channel's number
    // from its byte offset in 32 bits: fewer bytes than a pointer difference.
    uint32_t k = static_cast<uint32_t>(reinterpret_cast<const uint8_t *>(ch) -
                                       reinterpret_cast<const uint8_t *>(st->chans)) /
                 static_cast<uint32_t>(sizeof *ch);
    bool muted = (st->muted >> k) & 1u;
    ch->finalvol = muted ? 0 : ch->curvol;
    ch->finalpan = ch->curpan;
}

void classicstepstage(playstate *st, chanstate *ch) {
    ch->step = uint32_t{pitchtostep(st, ch->curpitch)} << CLASSICSTEP_SHIFT;
}

}  // extern "C"

void envelopes(chanstate *ch, const trsinstr *r, envstepper step, uint8_t stopped) {
    envview venv{r->vpoints, r->vlast, r->vsustain, r->vloopstart, r->vloopend, (stopped & 1) != 0};
    // The products below stay within 31 bits: 23-bit values times 8 bits.
    int32_t vv = step(venv, ch->venvpos, ch->venvtick, ch->keyon);
    ch->curvol = static_cast<uint8_t>((vv * ch->curvol) >> ENVVOL_FRACBITS);

    envview penv{r->ppoints, r->plast, r->psustain, r->ploopstart, r->ploopend, (stopped & 2) != 0};
    int32_t pv = step(penv, ch->penvpos, ch->penvtick, ch->keyon);
    int32_t e = pv - ENVPAN_CENTRE;
    int32_t d = ch->curpan < 128 ? ch->curpan : 255 - ch->curpan;  // distance to the nearer edge
    ch->curpan = static_cast<uint8_t>(ch->curpan + ((e * d) >> ENVPAN_FRACBITS));  // floor: rounds down
}
